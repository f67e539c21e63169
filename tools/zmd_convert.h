// gurdo_zmd convert: many models through the converter, each in a scratch
// folder of its own, several at once, their outputs placed only when they
// converted and only when their bytes changed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/zmd_args.h"

// One model of the command line.
struct zmd_model {
    std::string name;    // the outputs' NAME
    std::string source;  // the .mqo as the command line led to it
    std::string folder;  // the model's folder, where its texture files lie
    // -r: the model's folder below the folder named on the command line,
    // which its outputs take below the output folder; empty otherwise.
    std::string subfolder;
    bool missing = false;

    // NAME, or SUBFOLDER/NAME, as the messages name it.
    std::string label() const { return subfolder.empty() ? name : subfolder + "/" + name; }
};

enum class zmd_modelstatus { converted, unchanged, failed };

struct zmd_modelresult {
    zmd_modelstatus status = zmd_modelstatus::failed;
    std::string reason;  // why it failed
    int exitcode = -1;   // the converter's; -1 when it did not exit by itself
    int signal = 0;
    bool timedout = false;
    double seconds = 0;
    int64_t zmdbytes = -1, txtbytes = -1;
    int64_t geometries = -1, vertices = -1, triangles = -1;  // --json: of the placed .zmd; -1 when none
    bool zmdchanged = false, txtchanged = false;
    std::vector<std::string> errors;    // the ERROR lines of its log
    std::vector<std::string> textures;  // the probed texture files found
    std::vector<std::string> depends;   // what the outputs depend on besides the model
    std::vector<std::string> messages;  // -v: every line of its log, without the time prefix
};

// The models the paths name, in command-line order, a folder's in name
// order; with recursive its subfolders' too, each model with its
// subfolder. False with a reason when two models would write one output,
// or, without recursive, when a folder holds subfolders but no model.
bool zmd_gathermodels(const std::vector<const char*>& paths, bool recursive, std::vector<zmd_model>& models,
                      std::string& error);

// Converts one model in a scratch folder inside outdir (with its subfolder,
// made when missing) and places its outputs.
zmd_modelresult zmd_convertmodel(const zmd_model& model, const std::string& outdir, const std::string& converter,
                                 const zmd_convertsettings& settings);

// The files the naming convention probes for the diffuse texture names in
// log (the converter's "material" lines), relative to the model's folder,
// in probe order; convention is set when any name follows it.
std::vector<std::string> zmd_probedtextures(const std::string& log, bool& convention);

// The ERROR lines of a log, without their time prefix.
std::vector<std::string> zmd_errorlines(const std::string& log);
// Every line of a log, without its time prefix.
std::vector<std::string> zmd_logmessages(const std::string& log);

// NAME.zmd and NAME.zmd.txt depend on the model and on depends, in Make
// syntax, into text; false with why in reason when a name holds a line end,
// which Make cannot escape.
bool zmd_depfiletext(const std::string& zmd, const std::string& txt, const zmd_model& model,
                     const std::vector<std::string>& depends, std::string& text, std::string& reason);

// The --json report.
std::string zmd_jsonreport(const std::vector<zmd_model>& models, const std::vector<zmd_modelresult>& results,
                           unsigned jobs, unsigned helpers, double seconds);

// Whether a file name is one the texture naming convention may probe for:
// any "<something>_<channel><extension>".
bool zmd_isconventionfile(const std::string& name);

// Converts the models into outdir (interrupts caught already), prints the
// failures and the summary line, writes the --json report; the exit code
// (1 as well when interrupted: zmd_batchinterrupt says so).
// The summary line starts with lead.
int zmd_convertbatch(const std::vector<zmd_model>& models, const std::string& outdir,
                     const zmd_convertsettings& settings, std::vector<zmd_modelresult>& results,
                     const std::string& lead = std::string());

// --watch: converts the models, then again each one whose model or texture
// files change, until interrupted, which ends it with exit code 0.
int zmd_watchmodels(const zmd_args& args, std::vector<zmd_model> models, const std::string& outdir);

int zmd_convert(const zmd_args& args);
