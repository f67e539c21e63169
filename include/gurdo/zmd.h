// gurdo/zmd.h: reading .zmd scene files from a program of your own.
//
//     gurdo::zmd_result r = gurdo::zmd_read("car.zmd");
//     if (!r.ok()) { std::fprintf(stderr, "%s\n", r.message.c_str()); return 1; }
//     for (const gurdo::zmd_geometry& g : r.scene.geometries)
//         for (const gurdo::zmd_patch& p : g.patches) draw(p.vertices, p.indices);
//
// The library checks every block of the file before it uses it, as
// `gurdo_zmd verify` does, and hands back plain copies of what the file
// holds: nothing returned points into the library. Its start-up runs once,
// on the first call of zmd_read, from whichever thread makes it. It prints
// nothing and writes no file; what is wrong with a file comes back in the
// result. Calls on different files (or the same file) may run at the same
// time on different threads.
//
// A file already in memory reads the same way:
//
//     gurdo::zmd_result r = gurdo::zmd_read(bytes.data(), bytes.size());
//
// Link: find_package(gurdo_mqo_to_zmd REQUIRED) and
// target_link_libraries(tool PRIVATE gurdo::zmd), or pkg-config gurdo_zmd.
// gurdo::zmd is the shared library libgurdo_zmd.so.1; with GURDO_ZMD_STATIC
// on (or BUILD_SHARED_LIBS off) it is the static archive libgurdo_zmd.a.
// Either hands out the names of gurdo:: only.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#if __cplusplus >= 202002L
#include <span>
#endif

// The version of this header, the same as the programs'. A program built
// against one minor version runs with a library of any later minor version
// of the same major version; zmd_version() says which one it runs with.
#define GURDO_ZMD_VERSION_MAJOR 1
#define GURDO_ZMD_VERSION_MINOR 0
#define GURDO_ZMD_VERSION_PATCH 3
#define GURDO_ZMD_VERSION "1.0.3"

// The entry points, the only names the library exports.
#if defined(__GNUC__) && !defined(_WIN32)
#define GURDO_ZMD_API __attribute__((visibility("default")))
#else
#define GURDO_ZMD_API
#endif

namespace gurdo {

// What became of a file. Every status but ok leaves the scene empty.
enum class zmd_status : uint32_t {
    ok = 0,                   // whole, and its scene is in the result
    unreadable,               // the file cannot be opened or read (no such file, a folder, ...)
    badfileblock,             // the file block's head does not describe this file
    badrecord,                // the compressed record is not laid out as written
    badsizes,                 // the record's sizes disagree with its payload
    keyneeded,                // the payload is encrypted and no key was given
    badcompressedchecksum,    // the compressed payload is damaged, or encrypted with another key
    decompressionfailed,      // the compressed stream is damaged
    baduncompressedchecksum,  // the decompressed tree is damaged
    badrootblock,             // the root object's head is damaged
    wrongroottype,            // the root is of another type than the file says
    badblock,                 // a block's extents do not fit its parent
    typemismatch,             // a member's block carries another type than the member has
    badvalue,                 // a value is not a whole encoding of its member
    toodeep,                  // objects nested deeper than any real scene
    notascene,                // whole, but its root is not a scene of the converter's kind
    overbudget,               // reading it would take more than zmd_options::maxmemory
};

// The name of a status as written in the enumeration above ("ok",
// "keyneeded", ...); "unknown" for a value outside it.
GURDO_ZMD_API const char* zmd_statusname(zmd_status status);

struct zmd_options {
    // The key of an encrypted file: the cipher's key bytes, used as they
    // are (a key file of ASCII text gives the same bytes as its text).
    // Only the first 255 bytes count, as when the file was written. Null
    // or a length of 0: no key.
    const void* key = nullptr;
    size_t keylength = 0;
    // What reading the file may take, in bytes: the file, its decompressed
    // tree and the filled scene; 0 for 32 times the file's size, at least
    // 256 MiB (the budget of gurdo_zmd). A file over it is refused by the
    // sizes it states, before anything is decompressed.
    uint64_t maxmemory = 0;
};

// Fields marked "as stored" are plain copies of the file's values: the
// library checks that the file is whole, not that these make sense
// together (an index in range, a matrix invertible), so check them before
// use. The others are the stored values in a checked, ready form.

// A 4x4 matrix: its 16 numbers in the order the file stores them. An
// identity matrix has 1 at 0, 5, 10 and 15.
using zmd_matrix = std::array<double, 16>;
inline constexpr zmd_matrix zmd_identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A texture bound to one of a material's channels; all as stored, the
// settings copied from the texture when the scene was written.
struct zmd_texturebinding {
    std::string channel;     // the channel's short name, e.g. "diffuse", "bump"
    std::string texture;     // the texture's name, e.g. "crate.bmp"
    bool repeat_s = false;   // the texture repeats along s (else it is clamped)
    bool repeat_t = false;   // the same along t
    float uvscaling = 1.0f;  // the scale of its texture coordinates
};

// A named list of numbers for a material's shader, as stored.
struct zmd_uniform {
    std::string name;
    std::vector<float> values;
};

struct zmd_material {
    std::string name;
    std::string shaderhint;  // as stored; the converter leaves it empty
    std::vector<zmd_texturebinding> textures;
    std::vector<zmd_uniform> uniforms;  // as stored; the converter writes none
};

// One attribute of a vertex: `size` floats from `offset` within each
// vertex's `stride` floats.
struct zmd_attribute {
    std::string name;  // "position", "normal", "extra0", "extra1", "texcoord0" ... "texcoord3"
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct zmd_vertexformat {
    uint32_t stride = 0;                    // floats per vertex
    std::vector<zmd_attribute> attributes;  // the attributes present, in the order of the names above
};

// A patch's counts and vertex format as stored, from which vertexcount
// and format are made: format leaves out an attribute whose floats do not
// lie inside the vertex, and vertexcount counts the whole vertices there
// are.
struct zmd_storedformat {
    uint32_t vertices = 0;                   // num_vertices
    uint32_t faces = 0;                      // num_faces
    int32_t stride = 0;                      // vertex_format_size
    std::array<int32_t, 8> attributesize{};  // per attribute, in the order of zmd_attribute's names
    std::array<int32_t, 8> attributeoffset{};
};

// The triangles of one geometry that share a material.
struct zmd_patch {
    int32_t material = 0;      // index into zmd_scene::materials, as stored (check before use)
    uint32_t vertexcount = 0;  // whole vertices in `vertices`: vertices.size() / format.stride
    zmd_vertexformat format;
    std::vector<float> vertices;           // vertexcount * format.stride floats, vertex after vertex
    std::vector<uint32_t> indices;         // three per triangle, as stored (check against vertexcount before use)
    std::vector<uint32_t> faceattributes;  // values per face, as stored; the converter writes none
    zmd_storedformat stored;
};

struct zmd_geometry {
    int32_t id = 0;  // as stored
    std::string name;
    zmd_matrix matrix = zmd_identity;       // its place in the world, as stored
    zmd_matrix localmatrix = zmd_identity;  // its place within its parent, as stored
    std::vector<zmd_patch> patches;
};

// A geometry placed again, by its id and name, as stored.
struct zmd_reference {
    std::string name;
    zmd_matrix matrix = zmd_identity;
    int32_t geometryid = 0;
    std::string geometryname;
};

// A named place without geometry, as stored.
struct zmd_marker {
    std::string name;
    zmd_matrix matrix = zmd_identity;
};

// Names and texts (of materials, textures, channels, geometries, ...) are the bytes
// the file stores, one per character as the converter wrote them: an ASCII
// name is ASCII, and a name from the model keeps the model's own bytes, in
// the encoding the modeller saved it in (Shift-JIS or UTF-8, say). They are
// not converted to any encoding here.
struct zmd_scene {
    std::vector<zmd_material> materials;
    std::vector<zmd_geometry> geometries;
    std::vector<zmd_reference> references;  // the converter writes none
    std::vector<zmd_marker> markers;        // the converter writes none
};

struct zmd_result {
    zmd_status status = zmd_status::unreadable;
    // The line `gurdo_zmd verify` prints after the file's name: "whole", or
    // what is wrong, e.g. "damaged: checksum of the decompressed data does
    // not match" or "unreadable: cannot be read: no such file".
    std::string message;
    zmd_scene scene;  // filled only with status ok

    bool ok() const { return status == zmd_status::ok; }
};

// Reads the scene file at `path` (not null; used byte for byte; regular files only,
// so a FIFO or a device is refused at once). Never throws for a bad file:
// the result says what is wrong.
GURDO_ZMD_API zmd_result zmd_read(const char* path, const zmd_options& options = {});

// Reads a scene file held in memory: the `size` bytes at `bytes`, as the
// file would be read from disk, with the same checks, statuses, messages
// and budget (bytes may be null only with a size of 0, an empty file). The
// bytes are not kept: they may be freed once zmd_read returns.
GURDO_ZMD_API zmd_result zmd_read(const void* bytes, size_t size, const zmd_options& options = {});

#if __cplusplus >= 202002L
inline zmd_result zmd_read(std::span<const std::byte> bytes, const zmd_options& options = {}) {
    return zmd_read(bytes.data(), bytes.size(), options);
}
inline zmd_result zmd_read(std::span<const unsigned char> bytes, const zmd_options& options = {}) {
    return zmd_read(bytes.data(), bytes.size(), options);
}
#endif

// The version of the library the program runs with, e.g. "1.0.3", the same
// as the programs'; GURDO_ZMD_VERSION is the header's.
GURDO_ZMD_API const char* zmd_version();

}  // namespace gurdo
