#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

#include "converter/materialchannels.h"
#include "foundation/qxfile.h"
#include "tools/zmd_convert.h"
#include "tools/zmd_convertprocess.h"
#include "tools/zmd_pathtext.h"
#include "tools/zmd_samefile.h"

namespace fs = std::filesystem;

namespace {

// The file layer holds off interrupts for one commit at a time in the
// process; the workers take turns to replace files.
std::mutex placing;

std::string readwhole(const fs::path& p, bool& found) {
    std::ifstream in(p, std::ios::binary);
    found = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

qxslist<uint8_t> bytesof(const std::string& text) {
    qxslist<uint8_t> bytes;
    bytes.append(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    return bytes;
}

bool samebytes(const fs::path& target, const std::string& bytes) {
    bool found = false;
    const std::string old = readwhole(target, found);
    return found && old == bytes;
}

// Whether a file of the model's folder may be one the convention probes
// for: any "<something>_<channel><extension>". Gathering all of them needs
// no reading of the model, and the converter only ever asks for its own.
bool conventionfile(const std::string& name) {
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

// A link where the file system allows one, else a copy.
bool bringin(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::create_symlink(fs::absolute(from, ec), to, ec);
    if (!ec) return true;
    return fs::copy_file(from, to, ec);
}

// The file NAME + ending in folder.
fs::path namedin(const fs::path& folder, const std::string& name, const char* ending) {
    return folder / zmd_path(name + ending);
}

bool fillscratch(const zmd_model& model, const fs::path& scratch) {
    if (!bringin(zmd_path(model.source), namedin(scratch, model.name, ".mqo"))) return false;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(zmd_path(model.folder), ec)) {
        const std::string name = zmd_text(e.path().filename());
        if (conventionfile(name) && !e.is_directory(ec)) bringin(e.path(), scratch / e.path().filename());
    }
    return true;
}

// Puts bytes at target unless they are already there; false when it failed.
bool placeifchanged(const fs::path& target, const std::string& bytes, bool& changed) {
    changed = !samebytes(target, bytes);
    if (!changed) return true;
    std::lock_guard<std::mutex> turn(placing);
    return qxfile::writeall(zmd_qxname(target), bytesof(bytes));
}

void failwith(zmd_modelresult& r, const std::string& reason) {
    r.status = zmd_modelstatus::failed;
    r.reason = reason;
}

std::string exitreason(const zmd_modelresult& r, double timeout) {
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
        if (fs::exists(p, ec)) r.textures.push_back(zmd_text(p));
    }
    r.depends = r.textures;
    if (convention) r.depends.push_back(model.folder);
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
    if (r.txtchanged && !zmd_stagecopy(staged, newtxt, txtpath)) return false;
    if (r.zmdchanged && !zmd_stagecopy(staged, newzmd, zmdpath)) return false;
    if (!staged.commit()) {
        failwith(r, "could not place " + zmd_text(zmdpath));
        return false;
    }
    r.status = r.txtchanged || r.zmdchanged ? zmd_modelstatus::converted : zmd_modelstatus::unchanged;
    return true;
}

// An output as the build names it: "NAME.zmd" rather than "./NAME.zmd".
std::string depfilename(const fs::path& outdir, const std::string& file) {
    return outdir == "." ? file : zmd_text(outdir / zmd_path(file));
}

void convertin(const fs::path& scratch, const zmd_model& model, const fs::path& outdir, const std::string& converter,
               const zmd_convertsettings& settings, zmd_modelresult& r) {
    if (!fillscratch(model, scratch)) return failwith(r, "could not read " + model.source);
    std::vector<std::string> arguments{model.name + ".mqo"};
    if (settings.scale) arguments.push_back(settings.scale);
    const zmd_childexit exit = zmd_runchild(converter, arguments, zmd_text(scratch), settings.timeout);
    if (!exit.started) return failwith(r, "could not start " + converter);
    r.exitcode = exit.exitcode;
    r.signal = exit.signal;
    r.timedout = exit.timedout;

    bool foundlog = false;
    const std::string log = readwhole(scratch / "qx_mqo.log", foundlog);
    bool logchanged = false;
    if (foundlog) placeifchanged(namedin(outdir, model.name, ".log"), log, logchanged);
    r.errors = zmd_errorlines(log);
    findtextures(model, log, r);

    const bool strictfail = settings.strict && !r.errors.empty();
    if (r.exitcode != 0 || strictfail) return failwith(r, exitreason(r, settings.timeout));
    if (!placeoutputs(scratch, outdir, model, r)) return;
    if (settings.depfile) {
        const std::string d = zmd_depfiletext(depfilename(outdir, model.name + ".zmd"),
                                              depfilename(outdir, model.name + ".zmd.txt"), model, r.depends);
        bool changed = false;
        if (!placeifchanged(namedin(outdir, model.name, ".zmd.d"), d, changed))
            failwith(r, "could not write " + model.name + ".zmd.d");
    }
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
    const fs::path out = zmd_path(outdir);
    const std::string scratch = zmd_makescratch(out, model.name);
    if (scratch.empty()) {
        failwith(r, "could not make a scratch folder in " + outdir);
        return r;
    }
    convertin(zmd_path(scratch), model, out, converter, settings, r);
    std::error_code ec;
    fs::remove_all(zmd_path(scratch), ec);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}
