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

uint64_t firstnonblank(const qxstring& line) {
    uint64_t i = 0;
    while (i < line.length() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return i;
}

bool closesblock(const qxstring& line) {
    const uint64_t i = firstnonblank(line);
    return i < line.length() && line[i] == '}';
}

// A line longer than the file's limit comes in pieces, each taken as a line
// of its own (a vertex line padded with blanks becomes two vertices); what
// is read stays as it is, the loss is said once the line has ended.
void reportcutline(mqoreader& reader) {
    const uint32_t lines = reader.linepieces + 1;
    reader.linepieces = 0;
    if (reader.object) {
        qxlogerror(convertersource, qxht("(object '%s': a line of more than 63998 bytes was read as %u lines)\n"),
                   reader.object->name, lines);
    } else {
        qxlogerror(convertersource, qxht("(mqo file: a line of more than 63998 bytes was read as %u lines)\n"), lines);
    }
}

void takeline(mqoreader& reader, qxstring& line) {
    reader.file.readline(line);
    if (reader.file.linecut()) {
        ++reader.linepieces;
    } else if (reader.linepieces > 0) {
        reportcutline(reader);
    }
}

qxstring takeline(mqoreader& reader) {
    qxstring line;
    takeline(reader, line);
    return line;
}

// A count past the 32-bit range reads as its low bits, which may drop the
// chunk (negative) or read only part of it; the lines are taken as the count
// that was read says, the loss is said.
int32_t readchunkcount(const mqoreader& reader, const char* chunk, const qxstring& line) {
    const int32_t count = mqoreadcount(line);
    if (!mqocountoutofrange(line)) return count;
    if (reader.object) {
        qxlogerror(convertersource, qxht("(object '%s': %s count of 2^31 or more, read as %d)\n"), reader.object->name,
                   chunk, count);
    } else {
        qxlogerror(convertersource, qxht("(mqo file: %s count of 2^31 or more, read as %d)\n"), chunk, count);
    }
    return count;
}

// A chunk that closes before its count is reached has its closing brace and
// whatever follows taken as its lines, as the count says; said once per chunk.
void reportclosedearly(const mqoreader& reader, const char* chunk, int32_t count, int32_t taken) {
    qxlogerror(convertersource,
               qxht("(object '%s': %s chunk of %d lines closes after %d; the lines after it were read as its own)\n"),
               reader.object->name, chunk, count, taken);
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
    bool closed = false;
    for (int32_t taken = 0; taken < count; ++taken) {
        if (reader.file.eof()) {
            reportcutchunk(chunk, count, taken);
            return;
        }
        noteline(reader);
        takeline(reader, line);
        if (!closed && closesblock(line)) {
            closed = true;
            reportclosedearly(reader, chunk, count, taken);
        }
        handle(line);
    }
}

bool contains(const qxstring& line, const qxstring& keyword) { return line.find(keyword) >= 0; }

bool inmaterialchunk(const mqoreader& reader) { return reader.materialtaken < reader.materialcount; }

void startmaterialchunk(mqoreader& reader, const qxstring& line) {
    reader.materialcount = readchunkcount(reader, "material", line);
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
    event.material = mqoreadmaterialline(takeline(reader));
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
    readcountedlines(reader, "vertex", readchunkcount(reader, "vertex", line), [&](const qxstring& vertexline) {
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
    const int32_t count = readchunkcount(reader, "BVertex", line);
    bool hasvector = false;
    bool closed = false;
    uint32_t depth = 0;
    while (!closed && !reader.file.eof()) {
        noteline(reader);
        const qxstring inner = takeline(reader);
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
    object.manycornerfaces = 0;
    readcountedlines(reader, "face", readchunkcount(reader, "face", line), [&](const qxstring& faceline) {
        mqofaceline& face = reader.face;
        mqoreadface(faceline, face);
        if (face.n >= 5) ++object.manycornerfaces;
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
    if (reader.linepieces > 0) reportcutline(reader);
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
            dispatch(reader, takeline(reader), event);
        }
    }
    return event;
}
