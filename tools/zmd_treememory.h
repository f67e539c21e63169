// How much memory the object tree of a root block would take once filled,
// told from the block alone before anything is allocated, and how much the
// commands allow it.
#pragma once
#include <cstdint>

// By default reading a file may take this many times the file's own size,
// and never less than the floor, so that small files always pass. The
// default follows the bytes on disk, never a size the file states.
inline constexpr uint64_t zmd_budgetfactor = 32;
inline constexpr uint64_t zmd_budgetfloor = uint64_t(256) << 20;

// What the program holds besides the file: code, buffers, the decoder.
inline constexpr uint64_t zmd_programmemory = uint64_t(32) << 20;

// An upper estimate in bytes for a block the reader has already checked:
// each object block counts as an object of its type with room for list
// growth, each value as its data widened as far as its type widens.
uint64_t zmd_treememory(const uint8_t* block, uint64_t size);

uint64_t zmd_defaultbudget(uint64_t filebytes);

// What reading holds up to the decompressed tree: the file, its decrypted
// payload (as large as the file), the tree and the program.
uint64_t zmd_unwrapmemory(uint64_t filebytes, uint64_t treebytes);

// The most the process holds for a file: the unwrapping, then the tree's
// bytes beside its filled objects (the file is dropped by then).
uint64_t zmd_processmemory(uint64_t filebytes, uint64_t treebytes, uint64_t objectbytes);
