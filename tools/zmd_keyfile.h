// The key of encrypted files comes from a file, never from the command line,
// where every user of the machine can read it.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/qxstring.h"

// A key is a line of text; anything longer is not a key file.
inline constexpr uint64_t zmd_keyfilelimit = 4096;

// The file's text as the key: UTF-8 decoded to 16-bit units (a file that is
// not UTF-8 gives one unit per byte), one trailing line end dropped. False
// with a reason when the file cannot be read (a regular file of at most
// zmd_keyfilelimit bytes) or holds no key.
bool zmd_readkeyfile(const char* path, qxstring& key, std::string& error);
