// The MQO reader. It does not parse the MQO grammar: it looks for a few
// keywords anywhere in a line and reads the lines that follow them with
// fixed scan patterns (converter/mqoscan.h). Materials go into the scene at
// once; each object is collected and exported at its closing brace.
#include <memory>

#include "converter/materialchannels.h"
#include "converter/meshbuild.h"
#include "converter/mqoconverter.h"
#include "converter/mqoobject.h"
#include "converter/mqoscan.h"
#include "converter/sceneoutput.h"
#include "foundation/qxfile.h"
#include "foundation/qxlog.h"
#include "foundation/qxphasetimer.h"
#include "scene/qxxglexport.h"

namespace {

constexpr qxhashedtext source = qxht("gurdo_mqo_to_zmd");

struct mqoreader {
    qxfile file;
    qxxglscene_impexp scene;
    double scale = 1.0;
    std::unique_ptr<mqoobject> object;  // the open object, if any
    // Face lines that leave out their indices keep those of the line before,
    // across chunks and objects; -1 before the first face line.
    mqofaceline face;
};

// Takes the counted lines of a chunk one by one. A file that ends inside
// the chunk stops it there instead of yielding empty lines up to the count,
// which a damaged count could make endless.
template <typename Handle>
void readcountedlines(mqoreader& reader, const char* chunk, int32_t count, Handle handle) {
    for (int32_t taken = 0; taken < count; ++taken) {
        if (reader.file.eof()) {
            qxlogerror(source, qxht("(mqo file ended inside a %s chunk: %u of %u lines missing)\n"), chunk,
                       static_cast<uint32_t>(count - taken), static_cast<uint32_t>(count));
            return;
        }
        handle(reader.file.readline(), taken);
    }
}

void readmaterialchunk(mqoreader& reader, const qxstring& line) {
    readcountedlines(reader, "material", mqoreadcount(line), [&](const qxstring& materialline, int32_t i) {
        mqomaterialline m = mqoreadmaterialline(materialline);
        qxlogf(source, qxht("%d: '%s' (%.2f,%.2f,%.2f) (t='%s')\n"), i, m.name, m.red, m.green, m.blue, m.texture);
        qxxglmaterial_impexp* material = reader.scene.addmaterial(std::move(m.name));
        if (!m.texture.empty()) bindtexturebyname(*material, qxstring("diffuse"), m.texture);
    });
}

void startobject(mqoreader& reader, const qxstring& line) {
    reader.object = std::make_unique<mqoobject>();  // an object still open is dropped
    reader.object->name = mqoreadobjectname(line);
}

void readvertexchunk(mqoreader& reader, const qxstring& line) {
    mqoobject& object = *reader.object;
    object.vertices.clear();
    const double k = reader.scale * 0.01;
    readcountedlines(reader, "vertex", mqoreadcount(line), [&](const qxstring& vertexline, int32_t) {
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
    readcountedlines(reader, "face", mqoreadcount(line), [&](const qxstring& faceline, int32_t) {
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

// The closing brace: report what is lost, then one geometry per material
// that the object's triangles use, in material order.
void endobject(mqoreader& reader) {
    qxphasescope phase(qxphase_assembly);
    std::unique_ptr<mqoobject> finished = std::move(reader.object);
    mqoobject& object = *finished;
    if (object.skippedfaces > 0) {
        qxlogerror(source, qxht("(object '%s': %u faces refer to missing vertices and were skipped)\n"), object.name,
                   object.skippedfaces);
    }
    const uint32_t materialcount = static_cast<uint32_t>(reader.scene.material_list.size());
    materialbuckets buckets;
    bucketbymaterial(object.corners, object.facematerials, materialcount, buckets);
    if (buckets.unassigned > 0) {
        qxlogerror(source, qxht("(object '%s': %u triangles have no material and were not exported)\n"), object.name,
                   static_cast<uint32_t>(buckets.unassigned));
    }
    if (object.corners.empty()) return;

    smoothnormals(object.corners, object.facet);
    uint32_t exported = 0;
    for (const materialrun& run : buckets.runs) {
        object.geometryname = geometryname(object.name, exported++);
        exportgeometry(object.geometryname, materialcorners(object.corners, buckets, run), run.hastexcoords,
                       run.material, reader.scene);
    }
}

bool contains(const qxstring& line, const qxstring& keyword) { return line.find(keyword) >= 0; }

void dispatch(mqoreader& reader, const qxstring& line) {
    static const qxstring material("Material "), object("Object "), facet("facet "), vertex("vertex "),
        face("face ");
    const bool open = reader.object != nullptr;
    if (contains(line, material)) {
        readmaterialchunk(reader, line);
    } else if (contains(line, object)) {
        startobject(reader, line);
    } else if (open && contains(line, facet)) {
        reader.object->facet = mqoreadfacet(line);
    } else if (open && contains(line, vertex)) {
        readvertexchunk(reader, line);
    } else if (open && contains(line, face)) {
        readfacechunk(reader, line);
    } else if (open && !line.empty() && line[0] == '}') {
        endobject(reader);
    }
}

// After the last line: default channels, the scene files, the closing words.
bool writeoutput(mqoreader& reader, const qxstring& modelname, const qxstring& filename) {
    qxphasescope phase(qxphase_none);  // not part of reading; its own steps are timed inside
    adddefaultchannels(reader.scene);
    qxlogf(source, qxht("writing zmd '%s' -> scale=%.2f  objects=%u  materials=%u\n"), filename, reader.scale,
           static_cast<uint32_t>(reader.scene.geometry_list.size()),
           static_cast<uint32_t>(reader.scene.material_list.size()));
    const bool written = savescene(reader.scene, qxstring::concat(modelname, qxstring(".zmd")),
                                   qxstring::concat(modelname, qxstring(".zmd.txt")));
    qxlogf(source, qxht("\ndone exporting. press enter to close window\n"));
    return written;
}

}  // namespace

bool mqoconverter::convert(const qxstring& modelname, double scale) {
    const qxstring filename = qxstring::concat(modelname, qxstring(".mqo"));
    auto reader = std::make_unique<mqoreader>();
    reader->scale = scale;
    if (!reader->file.open(filename, qxfilemode_read)) {
        qxlogerror(source, qxht("(mqo file '%s' not found)\n"), filename);
        return false;
    }
    qxphasescope reading(qxphase_read);
    while (!reader->file.eof()) dispatch(*reader, reader->file.readline());
    reader->file.close();
    reader->object.reset();  // an object still open at the end is not exported
    return writeoutput(*reader, modelname, filename);
}
