// The key of the encrypted seeds of the .zmd reader's fuzz target; the
// target tries it on every input.
#pragma once

inline constexpr const char* fuzzzmdkey = "fuzz key";
