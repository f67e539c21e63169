#include "converter/mqoreader.h"

#include <bit>
#include <utility>

#include "converter/logsources.h"
#include "converter/meshbuild.h"
#include "converter/mqophases.h"
#include "foundation/qxassert.h"
#include "foundation/qxbytes.h"
#include "foundation/qxlog.h"
#include "foundation/qxprogress.h"

namespace {

// Lines between two reports of the share read: often enough for a display,
// rare enough that asking for the position costs nothing.
constexpr uint32_t linesperreport = 4096;

void reportshareread(const mqoreader& reader) {
    if (reader.filesize <= 0) return;
    const int64_t at = reader.file.position();
    qxprogress::report(mqophase_read, static_cast<uint64_t>(at < 0 ? 0 : at), static_cast<uint64_t>(reader.filesize));
}

void noteline(mqoreader& reader) {
    if (++reader.linessincereport < linesperreport) return;
    reader.linessincereport = 0;
    reportshareread(reader);
}

// A file that ends inside a chunk stops the chunk there instead of yielding
// empty lines up to the count, which a damaged count could make endless.
void reportcutchunk(const char* chunk, int32_t count, int32_t taken) {
    qxlogerror(convertersource, qxht("(mqo file ended inside a %s chunk: %u of %u lines missing)\n"), chunk,
               static_cast<uint32_t>(count - taken), static_cast<uint32_t>(count));
}

// Takes the counted lines of a chunk one by one, all read into one string.
template <typename Handle>
void readcountedlines(mqoreader& reader, const char* chunk, int32_t count, Handle handle) {
    qxstring line;
    for (int32_t taken = 0; taken < count; ++taken) {
        if (reader.file.eof()) {
            reportcutchunk(chunk, count, taken);
            return;
        }
        noteline(reader);
        reader.file.readline(line);
        handle(line);
    }
}

bool contains(const qxstring& line, const qxstring& keyword) { return line.find(keyword) >= 0; }

bool inmaterialchunk(const mqoreader& reader) { return reader.materialtaken < reader.materialcount; }

void startmaterialchunk(mqoreader& reader, const qxstring& line) {
    reader.materialcount = mqoreadcount(line);
    reader.materialtaken = 0;
}

// The chunk's next line as an event, logged as it is read.
void readmaterialline(mqoreader& reader, mqoevent& event) {
    if (reader.file.eof()) {
        reportcutchunk("material", reader.materialcount, reader.materialtaken);
        reader.materialcount = reader.materialtaken = 0;
        return;
    }
    const int32_t i = reader.materialtaken++;
    event.material = mqoreadmaterialline(reader.file.readline());
    const mqomaterialline& m = event.material;
    qxlogf(convertersource, qxht("%d: '%s' (%.2f,%.2f,%.2f) (t='%s')\n"), i, m.name, m.red, m.green, m.blue, m.texture);
    event.kind = mqoevent_material;
}

void startobject(mqoreader& reader, const qxstring& line) {
    reader.object = std::make_unique<mqoobject>();  // an object still open is dropped
    reader.object->name = mqoreadobjectname(line);
}

// The modeller's y axis is the scene's third, its z the negated second;
// k is the scale times 0.01.
void addvertex(mqoobject& object, const float xyz[3], double k) {
    const double x = xyz[0], y = xyz[1], z = xyz[2];
    object.vertices.push(meshposition{x * k, z * (-k), y * k});
}

void readvertexchunk(mqoreader& reader, const qxstring& line) {
    mqoobject& object = *reader.object;
    object.vertices.clear();
    const double k = reader.scale * 0.01;
    readcountedlines(reader, "vertex", mqoreadcount(line), [&](const qxstring& vertexline) {
        float xyz[3];
        mqoreadvertex(vertexline, xyz);
        addvertex(object, xyz, k);
    });
}

// ---- BVertex: the vertices as binary data ----

// Binary data is taken in pieces, so a damaged size costs no more memory
// than the file holds.
constexpr uint64_t binarypiece = 12 * 4096;

float littleendianfloat(const uint8_t* p) { return std::bit_cast<float>(qxloadle32(p)); }

void reportcutbinary(uint64_t bytes, uint64_t got) {
    qxlogerror(convertersource, qxht("(mqo file ended inside a BVertex chunk: %u of %u bytes missing)\n"), bytes - got,
               bytes);
}

// Reads bytes of binary data, handing each piece to take; false (logged)
// when the file ends first.
template <typename Take>
bool readbinary(mqoreader& reader, uint64_t bytes, Take take) {
    uint8_t piece[binarypiece];
    uint64_t got = 0;
    while (got < bytes) {
        const uint64_t want = bytes - got < binarypiece ? bytes - got : binarypiece;
        const uint64_t n = reader.file.read(piece, want);
        take(piece, n);
        got += n;
        reportshareread(reader);
        if (n < want) {
            reportcutbinary(bytes, got);
            return false;
        }
    }
    return true;
}

bool skipbinary(mqoreader& reader, uint64_t bytes) {
    return readbinary(reader, bytes, [](const uint8_t*, uint64_t) {});
}

// The data of a "Vector N [B]" line: N little-endian float triples. Data
// that does not hold the chunk's vertex count, or is cut by the end of the
// file, leaves the object without vertices; false when the file ended.
bool readbinaryvertices(mqoreader& reader, int32_t count, const qxstring& line) {
    mqoobject& object = *reader.object;
    object.vertices.clear();
    uint64_t bytes = 0;
    const bool sized = mqoreadbinarysize(line, bytes);
    if (count < 0 || mqoreadcount(line) != count || bytes != 12 * static_cast<uint64_t>(count)) {
        qxlogerror(convertersource, qxht("(object '%s': BVertex data of %u bytes does not hold %d vertices)\n"),
                   object.name, bytes, count);
        return !sized || skipbinary(reader, bytes);
    }
    const double k = reader.scale * 0.01;
    const bool whole = readbinary(reader, bytes, [&](const uint8_t* piece, uint64_t n) {
        for (uint64_t at = 0; at + 12 <= n; at += 12) {
            const float xyz[3] = {littleendianfloat(piece + at), littleendianfloat(piece + at + 4),
                                  littleendianfloat(piece + at + 8)};
            addvertex(object, xyz, k);
        }
    });
    if (!whole) object.vertices.clear();
    return whole;
}

uint64_t firstnonblank(const qxstring& line) {
    uint64_t i = 0;
    while (i < line.length() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return i;
}

bool closesblock(const qxstring& line) {
    const uint64_t i = firstnonblank(line);
    return i < line.length() && line[i] == '}';
}

bool opensblock(const qxstring& line) {
    uint64_t end = line.length();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    return end > 0 && line[end - 1] == '{';
}

// "BVertex N {" up to its closing brace. Its "Vector" sub-chunk gives the
// vertices; other sub-chunks (weights, colours) are skipped, binary ones by
// their size and text ones up to their own closing brace.
void readbvertexchunk(mqoreader& reader, const qxstring& line) {
    static const qxstring vector("Vector ");
    reader.object->vertices.clear();
    const int32_t count = mqoreadcount(line);
    bool hasvector = false;
    bool closed = false;
    uint32_t depth = 0;
    while (!closed && !reader.file.eof()) {
        noteline(reader);
        const qxstring inner = reader.file.readline();
        uint64_t bytes = 0;
        if (closesblock(inner)) {
            closed = depth == 0;
            if (depth > 0) --depth;
        } else if (depth == 0 && contains(inner, vector)) {
            hasvector = true;
            if (!readbinaryvertices(reader, count, inner)) return;  // the end of the file, already said
        } else if (mqoreadbinarysize(inner, bytes)) {
            if (!skipbinary(reader, bytes)) return;
        } else if (opensblock(inner)) {
            ++depth;
        }
    }
    if (!closed) {
        qxlogerror(convertersource, qxht("(mqo file ended inside a BVertex chunk: its closing brace is missing)\n"));
        return;
    }
    if (!hasvector)
        qxlogerror(convertersource, qxht("(object '%s': BVertex chunk without a Vector line)\n"), reader.object->name);
}

bool indicesexist(const mqofaceline& face, uint64_t vertexcount) {
    for (int32_t c = 0; c < face.n; ++c)
        if (face.vertex[c] < 0 || static_cast<uint64_t>(face.vertex[c]) >= vertexcount) return false;
    return true;
}

void readfacechunk(mqoreader& reader, const qxstring& line) {
    mqoobject& object = *reader.object;
    object.corners.clear();
    object.facematerials.clear();
    object.skippedfaces = 0;
    readcountedlines(reader, "face", mqoreadcount(line), [&](const qxstring& faceline) {
        mqofaceline& face = reader.face;
        mqoreadface(faceline, face);
        if (face.n != 3 && face.n != 4) return;
        ++reader.facesread;
        if (!indicesexist(face, object.vertices.size())) {
            ++object.skippedfaces;
            return;
        }
        addface(object.vertices, face.n, face.vertex, face.material, face.uv, object.corners, object.facematerials);
    });
}

void finishobject(mqoreader& reader, mqoevent& event) {
    event.object = std::move(reader.object);
    event.kind = mqoevent_object;
}

void dispatch(mqoreader& reader, const qxstring& line, mqoevent& event) {
    static const qxstring material("Material "), object("Object "), facet("facet "), vertex("vertex "),
        bvertex("BVertex "), face("face ");
    const bool open = reader.object != nullptr;
    if (contains(line, material)) {
        startmaterialchunk(reader, line);
    } else if (contains(line, object)) {
        startobject(reader, line);
    } else if (open && contains(line, facet)) {
        reader.object->facet = mqoreadfacet(line);
    } else if (open && contains(line, vertex)) {
        readvertexchunk(reader, line);
    } else if (open && contains(line, bvertex)) {
        readbvertexchunk(reader, line);
    } else if (open && contains(line, face)) {
        readfacechunk(reader, line);
    } else if (open && !line.empty() && line[0] == '}') {
        finishobject(reader, event);
    }
}

void closereader(mqoreader& reader) {
    if (reader.filesize > 0)
        qxprogress::report(mqophase_read, static_cast<uint64_t>(reader.filesize),
                           static_cast<uint64_t>(reader.filesize));
    reader.file.close();
    reader.object.reset();  // an object still open at the end is not delivered
}

}  // namespace

bool mqoreaderopen(mqoreader& reader, const qxstring& filename, double scale) {
    qxassert(!reader.file.isopen());
    reader.scale = scale;
    if (!reader.file.open(filename, qxfilemode_read)) return false;
    if (qxprogress::listening()) reader.filesize = qxfile::size(filename);
    return true;
}

mqoevent mqoreadnext(mqoreader& reader) {
    mqoevent event;
    while (event.kind == mqoevent_end) {
        if (inmaterialchunk(reader)) {
            readmaterialline(reader, event);
        } else if (reader.file.eof()) {
            closereader(reader);
            break;
        } else {
            noteline(reader);
            dispatch(reader, reader.file.readline(), event);
        }
    }
    return event;
}
