// mqoconverter: one run of the converter. Constructing it readies the log
// and the modules and shows the banner; convert turns one model into its
// scene files.
#pragma once
#include "converter/scenesave.h"
#include "foundation/qxstring.h"

// How the programs save a converted scene: the dump beside the compression,
// the geometry released once the files no longer need it.
inline constexpr savesceneoptions mqoconvertsave{
    .dumpthread = true, .afterwards = sceneafterwards_release, .compression = {}};

class mqoconverter {
public:
    explicit mqoconverter(const qxstring& modelname);

    // Reads modelname + ".mqo" from the current folder and writes the scene
    // files beside it, saved with save; false when the conversion failed
    // (already logged). Faces without a material take a material named
    // defaultmaterialname when it is not empty, and are dropped otherwise.
    bool convert(const qxstring& modelname, double scale, const savesceneoptions& save = mqoconvertsave,
                 const qxstring& defaultmaterialname = qxstring());

    // The text shown when no model name is given.
    static void logusage();

    // The refusal of a scale argument that reads as an infinite number or
    // as no number at all (nan), given as typed.
    static void logbadscale(const qxstring& scaletext);
};
