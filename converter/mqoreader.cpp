#include "converter/mqoreader.h"

#include <utility>

#include "converter/logsources.h"
#include "converter/meshbuild.h"
#include "foundation/qxassert.h"
#include "foundation/qxlog.h"

namespace {

// A file that ends inside a chunk stops the chunk there instead of yielding
// empty lines up to the count, which a damaged count could make endless.
void reportcutchunk(const char* chunk, int32_t count, int32_t taken) {
    qxlogerror(convertersource, qxht("(mqo file ended inside a %s chunk: %u of %u lines missing)\n"), chunk,
               static_cast<uint32_t>(count - taken), static_cast<uint32_t>(count));
}

// Takes the counted lines of a chunk one by one.
template <typename Handle>
void readcountedlines(mqoreader& reader, const char* chunk, int32_t count, Handle handle) {
    for (int32_t taken = 0; taken < count; ++taken) {
        if (reader.file.eof()) {
            reportcutchunk(chunk, count, taken);
            return;
        }
        handle(reader.file.readline());
    }
}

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
    qxlogf(convertersource, qxht("%d: '%s' (%.2f,%.2f,%.2f) (t='%s')\n"), i, m.name, m.red, m.green, m.blue,
           m.texture);
    event.kind = mqoevent_material;
}

void startobject(mqoreader& reader, const qxstring& line) {
    reader.object = std::make_unique<mqoobject>();  // an object still open is dropped
    reader.object->name = mqoreadobjectname(line);
}

void readvertexchunk(mqoreader& reader, const qxstring& line) {
    mqoobject& object = *reader.object;
    object.vertices.clear();
    const double k = reader.scale * 0.01;
    readcountedlines(reader, "vertex", mqoreadcount(line), [&](const qxstring& vertexline) {
        float xyz[3];
        mqoreadvertex(vertexline, xyz);
        // The modeller's y axis is the scene's third, its z the negated second.
        const double x = xyz[0], y = xyz[1], z = xyz[2];
        object.vertices.push(meshposition{x * k, z * (-k), y * k});
    });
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

bool contains(const qxstring& line, const qxstring& keyword) { return line.find(keyword) >= 0; }

void dispatch(mqoreader& reader, const qxstring& line, mqoevent& event) {
    static const qxstring material("Material "), object("Object "), facet("facet "), vertex("vertex "),
        face("face ");
    const bool open = reader.object != nullptr;
    if (contains(line, material)) {
        startmaterialchunk(reader, line);
    } else if (contains(line, object)) {
        startobject(reader, line);
    } else if (open && contains(line, facet)) {
        reader.object->facet = mqoreadfacet(line);
    } else if (open && contains(line, vertex)) {
        readvertexchunk(reader, line);
    } else if (open && contains(line, face)) {
        readfacechunk(reader, line);
    } else if (open && !line.empty() && line[0] == '}') {
        finishobject(reader, event);
    }
}

void closereader(mqoreader& reader) {
    reader.file.close();
    reader.object.reset();  // an object still open at the end is not delivered
}

}  // namespace

bool mqoreaderopen(mqoreader& reader, const qxstring& filename, double scale) {
    qxassert(!reader.file.isopen());
    reader.scale = scale;
    return reader.file.open(filename, qxfilemode_read);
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
            dispatch(reader, reader.file.readline(), event);
        }
    }
    return event;
}
