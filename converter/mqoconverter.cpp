// The conversion's way in one place: open the model, pull what the reader
// delivers (each material line into the scene, each finished object out as
// geometries), add the default channels and write the two scene files.
#include "converter/mqoconverter.h"

#include "converter/logsources.h"
#include "converter/materialchannels.h"
#include "converter/mqobanner.h"
#include "converter/mqocommandline.h"
#include "converter/mqophases.h"
#include "converter/mqoprogress.h"
#include "converter/mqoreader.h"
#include "converter/sceneoutput.h"
#include "converter/scenesave.h"
#include "foundation/qxfile.h"
#include "foundation/qxlog.h"
#include "foundation/qxmodule.h"
#include "foundation/qxphasetimer.h"
#include "scene/qxxglexport.h"

namespace {

// The object is released inside its assembly phase as well.
void assemble(mqoevent& event, qxxglscene_impexp& scene, defaultmaterial& fallback) {
    qxphasescope phase(mqophase_assembly);
    exportobject(*event.object, scene, &fallback);
    event.object.reset();
}

// Materials count from the moment their line is read: an object is grouped
// against the materials read before its closing brace.
void readmodel(mqoreader& reader, qxxglscene_impexp& scene, defaultmaterial& fallback) {
    for (mqoevent event = mqoreadnext(reader); event.kind != mqoevent_end; event = mqoreadnext(reader)) {
        if (event.kind == mqoevent_material) {
            exportmaterial(event.material, scene);
        } else {
            assemble(event, scene, fallback);
        }
    }
}

// A model that had faces but ends without a single geometry must not pass
// for a converted one: its scene files are written, but the run fails.
bool reportlostgeometry(const qxxglscene_impexp& scene, const qxstring& filename, uint64_t facesread) {
    if (facesread == 0 || !scene.geometry_list.empty()) return true;
    qxlogerror(convertersource, qxht("(no geometry exported from '%s')\n"), filename);
    return false;
}

// After the last line: default channels, the scene files, the closing words.
bool writeoutput(qxxglscene_impexp& scene, const qxstring& modelname, const qxstring& filename, double scale,
                 uint64_t facesread, const savesceneoptions& save) {
    qxphasescope phase(qxphasenone);  // not part of reading; its own steps are timed inside
    adddefaultchannels(scene);
    qxlogf(convertersource, qxht("writing zmd '%s' -> scale=%.2f  objects=%u  materials=%u\n"), filename, scale,
           static_cast<uint32_t>(scene.geometry_list.size()), static_cast<uint32_t>(scene.material_list.size()));
    const bool written = savescene(scene, qxstring::concat(modelname, qxstring(".zmd")),
                                   qxstring::concat(modelname, qxstring(".zmd.txt")), save);
    mqoprogressend();
    const bool exported = reportlostgeometry(scene, filename, facesread);
    qxlogf(convertersource, qxht("\ndone exporting. press enter to close window\n"));
    return written && exported;
}

}  // namespace

mqoconverter::mqoconverter(const qxstring& modelname) {
    qxlog::setfilename(qxstring::concat(qxpath::filedirectory(modelname), qxstring("qx_mqo.log")));
    qxmodule::initall();
    qxlog::init(true);
    qxlog::setsourceprefix(false);
    qxlogf(convertersource, qxht("\n"));
    mqologbanner();
}

void mqoconverter::logusage() {
    qxlogf(convertersource, qxht("ERROR:  no mqo input file specified.\n"));
    for (const qxhashedtext& line : mqousagelines) qxlogf(convertersource, line);
}

void mqoconverter::logbadscale(const qxstring& scaletext) {
    qxlogerror(convertersource, qxht("(scale '%s' is not a finite number)\n"), scaletext);
}

bool mqoconverter::convert(const qxstring& modelname, double scale, const savesceneoptions& save,
                           const qxstring& defaultmaterialname) {
    const qxstring filename = qxstring::concat(modelname, qxstring(".mqo"));
    mqoprogressbegin();  // before opening, so that the reader knows to report
    mqoreader reader;
    if (!mqoreaderopen(reader, filename, scale)) {
        mqoprogressend();
        qxlogerror(convertersource, qxht("(mqo file '%s' not found)\n"), filename);
        return false;
    }
    qxxglscene_impexp scene;
    qxphasescope reading(mqophase_read);  // the whole line loop; smoothing and assembly are left out inside
    defaultmaterial fallback{defaultmaterialname};
    readmodel(reader, scene, fallback);
    return writeoutput(scene, modelname, filename, scale, reader.facesread, save);
}
