// An export scene as a glTF 2.0 document: its JSON and its one binary
// buffer. Patch data come from a file and are not trusted: what does not
// fit glTF's rules (a patch without positions, a triangle whose index
// runs past its patch, a value that is not finite, a normal not of unit
// length) is counted and left out, zeroed or made unit, so every document made here is a valid one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scene/qxxglexport.h"

struct zmd_gltfsettings {
    std::string scenefolder;   // where the scene file lies: its textures are looked for there ("" for here)
    std::string outputfolder;  // where the document goes: image URIs are relative to it ("" for here)
    std::string buffername;    // the .bin file's name for a .gltf; empty for a .glb, whose buffer is its own
    bool textures = true;      // false: no images at all (the viewer page, which opens no files)
    bool indexed = false;      // each material's index in its extras, for a page to tell them apart
};

struct zmd_gltfcounts {
    uint64_t meshes = 0;
    uint64_t primitives = 0;
    uint64_t vertices = 0;
    uint64_t triangles = 0;
    uint64_t skippedpatches = 0;    // no usable position attribute, or no triangle left
    uint64_t skippedtriangles = 0;  // an index past the patch's vertices
    uint64_t zeroedvalues = 0;      // values that were not finite, written as 0
    uint64_t madeunit = 0;          // normals not of unit length, written as unit ones
};

struct zmd_gltf {
    std::string json;
    std::vector<uint8_t> buffer;
    std::vector<std::string> notes;  // one line each, for standard error: what was left out and why
    zmd_gltfcounts counts;
};

// The bytes the document of this scene takes at the most, for the memory
// budget: the buffer, its container copy and the JSON.
uint64_t zmd_gltfmemory(const qxxglscene_impexp& scene);

// The scene's axes and units as glTF's: the converter writes +Z up,
// right-handed, one unit a metre; glTF is +Y up. The turn is the root
// node's rotation, so the meshes keep the stored values.
zmd_gltf zmd_makegltf(const qxxglscene_impexp& scene, const zmd_gltfsettings& settings);

// The binary container (.glb) of a document and its buffer.
std::vector<uint8_t> zmd_glb(const zmd_gltf& document);
