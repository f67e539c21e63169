// How much memory the object tree of a root block would take once filled,
// told from the block alone before anything is allocated, and how much the
// commands allow it.
#pragma once
#include <cstdint>

// By default a tree may take this many times its serialised size, and never
// less than the floor, so that small files always pass.
inline constexpr uint64_t zmd_budgetfactor = 4;
inline constexpr uint64_t zmd_budgetfloor = uint64_t(64) << 20;

// An upper estimate in bytes for a block the reader has already checked:
// each object block counts as an object of its type with room for list
// growth, each value as its data widened as far as its type widens.
uint64_t zmd_treememory(const uint8_t* block, uint64_t size);

uint64_t zmd_defaultbudget(uint64_t serialisedsize);
