#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <system_error>

#include "converter/materialchannels.h"
#include "foundation/qxfile.h"
#include "tools/zmd_convert.h"
#include "tools/zmd_convertprocess.h"
#include "tools/zmd_filejson.h"
#include "tools/zmd_pathtext.h"
#include "tools/zmd_placefile.h"
#include "tools/zmd_samefile.h"

namespace fs = std::filesystem;

namespace {

// The file layer holds off interrupts for one commit at a time in the
// process; the workers take turns to replace files.
std::mutex placing;

// Only a regular file is read, opened without blocking (the file layer
// refuses a FIFO or device such as /dev/zero), and no more of it than its
// size said: a name in the output folder may be anything.
bool readwhole(const fs::path& p, std::string& text) {
    text.clear();
    const qxstring name = zmd_qxname(p);
    const int64_t size = qxfile::size(name);
    qxfile file;
    if (size < 0 || !file.open(name, qxfilemode_read)) return false;
    text.resize(static_cast<size_t>(size));
    const uint64_t got = file.read(text.data(), static_cast<uint64_t>(size));
    text.resize(static_cast<size_t>(got));
    return got == static_cast<uint64_t>(size);
}

// Whether target is a regular file holding exactly bytes; read in pieces
// and only when its size matches, so the check holds no second copy.
bool samebytes(const fs::path& target, const std::string& bytes) {
    const qxstring name = zmd_qxname(target);
    if (qxfile::size(name) != static_cast<int64_t>(bytes.size())) return false;
    qxfile file;
    if (!file.open(name, qxfilemode_read)) return false;
    char chunk[65536];
    for (size_t at = 0; at < bytes.size();) {
        const uint64_t want = std::min<uint64_t>(sizeof chunk, bytes.size() - at);
        if (file.read(chunk, want) != want || std::memcmp(chunk, bytes.data() + at, want) != 0) return false;
        at += want;
    }
    return file.read(chunk, 1) == 0;
}

// The batch's outputs all carry names it made up: a link planted at one
// is refused, never written through.
constexpr qxlinks batchlinks = qxlinks::refuse;

// Whether a file of the model's folder may be one the convention probes
// for: any "<something>_<channel><extension>". Gathering all of them needs
// no reading of the model, and the converter only ever asks for its own.
bool conventionfile(const std::string& name) { return zmd_isconventionfile(name); }

}  // namespace

bool zmd_isconventionfile(const std::string& name) {
    for (uint32_t c = 0; c < defaultchannelcount; ++c) {
        for (uint32_t e = 0; e < candidateextensioncount; ++e) {
            char tail[64];
            const qxstring ending = channelcandidate(qxstring(), c, e);
            const uint64_t n = ending.narrow(tail, sizeof tail);
            if (name.size() >= n && name.compare(name.size() - n, n, tail, n) == 0) return true;
        }
    }
    return false;
}

namespace {

// A link where the file system allows one, else a copy.
bool bringin(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // The link's target is made absolute because a relative one would be looked up from the
    // scratch folder, not from the working directory.
    fs::create_symlink(fs::absolute(from, ec), to, ec);
    if (!ec) return true;
    return fs::copy_file(from, to, ec);
}

// The file NAME + ending in folder.
fs::path namedin(const fs::path& folder, const std::string& name, const char* ending) {
    return folder / zmd_path(name + ending);
}

bool fillscratch(const zmd_model& model, const fs::path& scratch) {
    // The model is brought in under NAME.mqo, the name the converter is given. Only its absence
    // fails the model; a texture that cannot be brought in does not.
    if (!bringin(zmd_path(model.source), namedin(scratch, model.name, ".mqo"))) return false;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(zmd_path(model.folder), ec)) {
        const std::string name = zmd_text(e.path().filename());
        if (conventionfile(name) && !e.is_directory(ec)) bringin(e.path(), scratch / e.path().filename());
    }
    return true;
}

// Puts bytes at target unless they are already there; false with why in
// reason when it failed.
bool placeifchanged(const fs::path& target, const std::string& bytes, bool& changed, std::string& reason) {
    changed = !samebytes(target, bytes);
    if (!changed) return true;
    std::lock_guard<std::mutex> turn(placing);
    return zmd_placefile(zmd_text(target), bytes.data(), bytes.size(), batchlinks, reason);
}

void failwith(zmd_modelresult& r, const std::string& reason) {
    r.status = zmd_modelstatus::failed;
    r.reason = reason;
}

std::string exitreason(const zmd_modelresult& r, double timeout) {
    // From the most telling reason to the least: a time limit, a crash, the log's first ERROR
    // line, and only then the bare exit code. A converter that exits with 3 after logging an error
    // is reported by that error, not as "exit code 3". A strict failure can arrive here with exit
    // code 0, and then has an ERROR line to show.
    if (r.timedout) {
        std::ostringstream s;
        s << "timed out after " << timeout << " seconds";
        return s.str();
    }
    if (r.signal) return "crashed with " + zmd_signalname(r.signal);
    if (!r.errors.empty()) return r.errors.front();
    if (r.exitcode == 127) return "the converter could not be started";
    return "exit code " + std::to_string(r.exitcode);
}

void findtextures(const zmd_model& model, const std::string& log, zmd_modelresult& r) {
    bool convention = false;
    for (const std::string& name : zmd_probedtextures(log, convention)) {
        const fs::path p = zmd_path(model.folder) / zmd_path(name);
        std::error_code ec;
        // Only files that exist are listed; a probed name without a file is left out of the report
        // and the dependencies.
        if (fs::exists(p, ec)) r.textures.push_back(zmd_text(p));
    }
    r.depends = r.textures;
    // The folder itself is a dependency too: a texture added later is not in the list, but adding
    // it changes the folder's time, so a build can notice.
    if (convention) r.depends.push_back(model.folder);
}

bool stagebatchcopy(qxstagedfiles& staged, const fs::path& from, const fs::path& target, zmd_modelresult& r) {
    errno = 0;
    if (zmd_stagecopy(staged, from, target, batchlinks)) return true;
    failwith(r, zmd_placefailure(zmd_text(target), batchlinks, errno));
    return false;
}

// The pair goes in together at the very end: .zmd.txt first, then .zmd.
// Both are compared and copied in pieces, never held whole.
bool placeoutputs(const fs::path& scratch, const fs::path& outdir, const zmd_model& model, zmd_modelresult& r) {
    const fs::path newzmd = namedin(scratch, model.name, ".zmd"), newtxt = namedin(scratch, model.name, ".zmd.txt");
    std::error_code zmdec, txtec;
    const uintmax_t zmdsize = fs::file_size(newzmd, zmdec), txtsize = fs::file_size(newtxt, txtec);
    if (zmdec || txtec) {
        failwith(r, std::string("the converter wrote no ") + (txtec ? ".zmd.txt" : ".zmd"));
        return false;
    }
    r.zmdbytes = static_cast<int64_t>(zmdsize);
    r.txtbytes = static_cast<int64_t>(txtsize);
    const fs::path zmdpath = namedin(outdir, model.name, ".zmd");
    const fs::path txtpath = namedin(outdir, model.name, ".zmd.txt");
    r.txtchanged = !zmd_samefile(txtpath, newtxt);
    r.zmdchanged = !zmd_samefile(zmdpath, newzmd);
    std::lock_guard<std::mutex> turn(placing);
    qxstagedfiles staged;
    if (r.txtchanged && !stagebatchcopy(staged, newtxt, txtpath, r)) return false;
    if (r.zmdchanged && !stagebatchcopy(staged, newzmd, zmdpath, r)) return false;
    uint64_t failed = 0;
    errno = 0;
    if (!staged.commit(&failed)) {
        const fs::path& which = failed == 0 && r.txtchanged ? txtpath : zmdpath;
        failwith(r, zmd_placefailure(zmd_text(which), batchlinks, errno));
        return false;
    }
    r.status = r.txtchanged || r.zmdchanged ? zmd_modelstatus::converted : zmd_modelstatus::unchanged;
    return true;
}

// The report's counts, read back from the new .zmd: what was written,
// whatever the log says of the model.
void countoutput(const fs::path& zmd, zmd_modelresult& r) {
    zmd_loaded loaded;
    zmd_load(zmd_text(zmd).c_str(), qxstring(), zmd_depth::tree, 0, loaded);
    if (!loaded.whole() || !loaded.root || loaded.roottype != qxtypeof<qxxglscene_impexp>()) return;
    const zmd_scenetotals t = zmd_countscene(*static_cast<const qxxglscene_impexp*>(loaded.root));
    r.geometries = static_cast<int64_t>(t.geometries);
    r.vertices = static_cast<int64_t>(t.vertices);
    r.triangles = static_cast<int64_t>(t.triangles);
}

// An output as the build names it: "NAME.zmd" rather than "./NAME.zmd".
std::string depfilename(const fs::path& outdir, const std::string& file) {
    return outdir == "." ? file : zmd_text(outdir / zmd_path(file));
}

void convertin(const fs::path& scratch, const zmd_model& model, const fs::path& outdir, const std::string& converter,
               const zmd_convertsettings& settings, zmd_modelresult& r) {
    const std::string outtext = zmd_text(outdir);
    if (settings.depfile && (outtext + model.source).find_first_of("\r\n") != std::string::npos)
        return failwith(r, "--depfile: Make cannot name a file with a line end in its name");
    if (!fillscratch(model, scratch)) return failwith(r, "could not read " + model.source);
    std::vector<std::string> arguments{model.name + ".mqo"};
    if (settings.scale) arguments.push_back(settings.scale);
    const zmd_childexit exit = zmd_runchild(converter, arguments, zmd_text(scratch), settings.timeout);
    if (!exit.started) return failwith(r, "could not start " + converter);
    r.exitcode = exit.exitcode;
    r.signal = exit.signal;
    r.timedout = exit.timedout;

    if (const int interrupt = zmd_batchinterrupt()) return failwith(r, "interrupted by " + zmd_signalname(interrupt));

    std::string log;
    const bool foundlog = readwhole(scratch / "qx_mqo.log", log);
    r.errors = zmd_errorlines(log);
    if (settings.verbose) r.messages = zmd_logmessages(log);
    findtextures(model, log, r);

    const bool strictfail = settings.strict && !r.errors.empty();
    if (r.exitcode != 0 || strictfail) {
        failwith(r, exitreason(r, settings.timeout));
    } else if (placeoutputs(scratch, outdir, model, r)) {
        if (settings.json) countoutput(namedin(scratch, model.name, ".zmd"), r);
        if (settings.depfile) {
            std::string d, reason;
            bool changed = false;
            if (!zmd_depfiletext(depfilename(outdir, model.name + ".zmd"), depfilename(outdir, model.name + ".zmd.txt"),
                                 model, r.depends, d, reason) ||
                !placeifchanged(namedin(outdir, model.name, ".zmd.d"), d, changed, reason))
                failwith(r, "could not write " + model.name + ".zmd.d: " + reason);
        }
    }
    // Placed last, so that a log saying the conversion went well never
    // stands beside outputs that were not placed.
    if (!foundlog) return;
    if (r.status == zmd_modelstatus::failed && r.exitcode == 0 && !strictfail)
        log += "gurdo_zmd: the outputs were not placed: " + r.reason + "\n";
    bool logchanged = false;
    std::string reason;
    if (!placeifchanged(namedin(outdir, model.name, ".log"), log, logchanged, reason) &&
        r.status != zmd_modelstatus::failed)
        failwith(r, "could not write " + model.name + ".log: " + reason);
}

}  // namespace

zmd_modelresult zmd_convertmodel(const zmd_model& model, const std::string& outdir, const std::string& converter,
                                 const zmd_convertsettings& settings) {
    const auto start = std::chrono::steady_clock::now();
    zmd_modelresult r;
    if (model.missing) {
        failwith(r, "no such file " + model.source);
        return r;
    }
    fs::path out = zmd_path(outdir);
    if (!model.subfolder.empty()) {
        out /= zmd_path(model.subfolder);
        std::error_code ec;
        fs::create_directories(out, ec);
    }
    const std::string scratch = zmd_makescratch(out);
    if (scratch.empty()) {
        failwith(r, "could not make a scratch folder in " + zmd_text(out));
        return r;
    }
    convertin(zmd_path(scratch), model, out, converter, settings, r);
    std::error_code ec;
    fs::remove_all(zmd_path(scratch), ec);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}
