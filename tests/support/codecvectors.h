// The codec's reference vectors in the shared data folder: the rows of
// MANIFEST.tsv and the files of each row. Everything comes back empty when
// the folder is absent, so callers can skip cleanly.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/shareddata.h"

namespace qxtest {

std::filesystem::path codecvectordir();

struct codecvector {
    std::string name;
    uint64_t inputsize = 0;
    uint64_t compressedsize = 0;  // of the reference stream
    uint32_t dictlog2 = 0;
    uint32_t level = 0;
    uint32_t tableupdaterate = 0;
    uint32_t adler32 = 0;
    std::string description;

    // The settings most vectors use: dictionary 2^21, level 4, rate 20.
    bool mainsettings() const { return dictlog2 == 21 && level == 4 && tableupdaterate == 20; }
};

// Every well-formed row after the heading; empty without the manifest.
std::vector<codecvector> readcodecmanifest();

struct codecvectorfiles {
    std::vector<uint8_t> input;   // <name>.in
    std::vector<uint8_t> stream;  // <name>.lzham
    std::vector<uint8_t> seed;    // <name>.seed, empty when there is none
};

// False when the input or the stream cannot be read.
bool loadcodecvector(const std::string& name, codecvectorfiles& files);

}  // namespace qxtest
