// Saving the finished scene: the text dump and the compressed binary scene
// file, staged as a pair so that a failed or interrupted save leaves the
// earlier pair as it was.
#pragma once
#include "foundation/qxstring.h"
#include "reflection/qxcompress.h"
#include "scene/qxxglexport.h"

// With sceneafterwards_release the patches' vertex, index and face lists
// are freed as soon as both files no longer need them (the geometries and
// materials stay), so that a large scene does not stay in memory beside
// the compression of its bytes.
enum sceneafterwards { sceneafterwards_keep, sceneafterwards_release };

// How one save runs. The files are the same bytes for every choice here
// except compression.fastestfortesting; tests compare them.
struct savesceneoptions {
    // The text dump on a thread of its own beside the binary file's
    // compression, or before the binary file on the calling thread.
    bool dumpthread = true;
    sceneafterwards afterwards = sceneafterwards_keep;
    // Handed to the compression front end; its phase is set by savescene.
    qxcompressoptions compression;
};

// Resolves every patch's material to its index in the material list (-1
// when it is not there), then writes the text dump (unless textname is
// empty) and the binary file. A file that could not be written is logged;
// the result is true when every file was written. The time goes to the
// converter's text dump, serialisation, compression and file write phases.
bool savescene(qxxglscene_impexp& scene, const qxstring& binaryname, const qxstring& textname,
               const savesceneoptions& options = {});
