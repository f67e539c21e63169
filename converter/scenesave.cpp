#include "converter/scenesave.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

#include "converter/logsources.h"
#include "converter/mqophases.h"
#include "foundation/qxfile.h"
#include "foundation/qxlog.h"
#include "foundation/qxphasetimer.h"
#include "foundation/qxprogress.h"
#include "reflection/qxproperties.h"
#include "reflection/qxpropertiestext.h"
#include "reflection/qxpropertywriter.h"
#include "reflection/qxtextout.h"

namespace {

// Material indices by material identity, for many patches at once.
struct materialindex {
    qxslist<std::pair<uintptr_t, int32_t>> sorted;

    explicit materialindex(const qxxglscene_impexp& scene) {
        for (uint64_t i = 0; i < scene.material_list.size(); ++i)
            sorted.push({reinterpret_cast<uintptr_t>(scene.material_list[i]), static_cast<int32_t>(i)});
        // Ties keep the lower index first, so the first entry is found.
        std::sort(sorted.begin(), sorted.end());
    }
    int32_t find(const qxxglmaterial_impexp* material) const {
        const uintptr_t key = reinterpret_cast<uintptr_t>(material);
        auto it = std::lower_bound(sorted.begin(), sorted.end(), std::pair{key, INT32_MIN});
        return it != sorted.end() && it->first == key ? it->second : -1;
    }
};

void resolvematerialids(qxxglscene_impexp& scene) {
    const materialindex index(scene);
    for (qxxglgeometry_impexp& geometry : scene.geometry_list)
        for (qxxglpatch_impexp& patch : geometry.patch_list) patch.material_id = index.find(patch.material_ref);
}

// The staged files' own steps are the converter's file writes.
bool openstaged(qxstagedfiles& files, const qxstring& name, qxstagedstream& stream) {
    qxphasescope phase(mqophase_filewrites);
    return files.open(name, stream);
}

bool closestaged(qxstagedfiles& files, qxstagedstream& stream) {
    qxphasescope phase(mqophase_filewrites);
    return files.close(stream);
}

bool stagebytes(qxstagedfiles& files, const qxstring& name, const qxslist<uint8_t>& bytes) {
    qxphasescope phase(mqophase_filewrites);
    return files.stage(name, bytes);
}

bool commitstaged(qxstagedfiles& files, uint64_t& failed) {
    qxphasescope phase(mqophase_filewrites);
    return files.commit(&failed);
}

bool reportwrite(bool written, const qxstring& name) {
    if (!written) qxlogerror(convertersource, qxht("(could not write '%s')\n"), name);
    return written;
}

bool writepiece(void* stream, const uint8_t* bytes, uint64_t n) {
    qxphasescope phase(mqophase_filewrites);
    return static_cast<qxstagedstream*>(stream)->write(bytes, n);
}

// The whole dump through a bounded buffer into the stream; a failed piece
// (or a text ending inside a surrogate pair) marks the stream unwritten.
void dumptext(qxtyped_pointer root, qxstagedstream& stream) {
    qxtextout out(qxtextsink{&stream, writepiece});
    {
        qxphasescope phase(mqophase_textdump);
        qxpropertiestext(out, root);
    }
    if (!out.finish()) stream.written = false;
}

void releasegeometry(qxxglscene_impexp& scene) {
    for (qxxglgeometry_impexp& geometry : scene.geometry_list)
        for (qxxglpatch_impexp& patch : geometry.patch_list) {
            patch.vertex_list.destroy();
            patch.index_list.destroy();
            patch.face_attrib_list.destroy();
        }
}

// The progress display follows the main thread's steps only. The tree is
// serialised before the dump starts, so once the dump is through nothing
// reads the geometry any more.
void dumpbeside(qxtyped_pointer root, qxstagedstream& stream, qxxglscene_impexp* release) {
    qxprogress::setthreadquiet(true);
    dumptext(root, stream);
    if (release) releasegeometry(*release);
}

void serialiseroot(qxpropertywriter& writer, qxtyped_pointer root) {
    qxphasescope phase(mqophase_serialisation);
    writer.buffer.clear();
    qxwriterootblock(writer.buffer, root);
}

// The binary file's bytes, with the text dump on a thread of its own from
// the moment the tree is serialised: some getters refresh their object's
// fields, so the tree has one reader at a time, and the compression, by far
// the longer step, needs only the serialised bytes.
bool buildbesidedump(qxtyped_pointer root, qxpropertywriter& writer, qxslist<uint8_t>& bytes,
                     const qxstring& binaryname, const qxcompressoptions& compression, qxstagedstream& text,
                     qxxglscene_impexp* release) {
    serialiseroot(writer, root);
    std::thread dump(dumpbeside, root, std::ref(text), release);
    bool built;
    {
        // The packing is serialisation but for the compression inside it.
        qxphasescope phase(mqophase_serialisation);
        built = qxpackrootblock(writer, qxpropertymode_lzham, qxstring(), bytes, binaryname, compression);
    }
    // Whatever of the dump is left is what the conversion now waits for.
    qxprogress::report(mqophase_textdump, 0, 0);
    dump.join();
    return built;
}

}  // namespace

// Both files are staged before either replaces its target, so that an
// interrupted or failed save leaves the earlier pair as it was.
bool savescene(qxxglscene_impexp& scene, const qxstring& binaryname, const qxstring& textname,
               const savesceneoptions& options) {
    // Two links to one file: the binary's rename would replace the text
    // just placed, and exit as if both were written.
    if (!textname.empty() && qxfile::samefile(binaryname, textname)) {
        qxlogerror(convertersource, qxht("('%s' and '%s' are one file: neither is written)\n"), binaryname, textname);
        return false;
    }
    resolvematerialids(scene);
    const qxtyped_pointer root{qxtypeof<qxxglscene_impexp>(), &scene};
    qxcompressoptions compression = options.compression;
    compression.phase = mqophase_compression;
    qxstagedfiles files;
    qxstagedstream text;
    const bool dumping = !textname.empty() && openstaged(files, textname, text);
    bool textstaged = textname.empty() || dumping || reportwrite(false, textname);
    qxpropertywriter writer;
    qxslist<uint8_t> bytes;
    bool binarybuilt;
    if (dumping && options.dumpthread) {
        qxxglscene_impexp* release = options.afterwards == sceneafterwards_release ? &scene : nullptr;
        binarybuilt = buildbesidedump(root, writer, bytes, binaryname, compression, text, release);
        textstaged = reportwrite(closestaged(files, text), textname);
    } else {
        if (dumping) {
            dumptext(root, text);
            textstaged = reportwrite(closestaged(files, text), textname);
        }
        qxphasescope phase(mqophase_serialisation);
        binarybuilt =
            qxserializeproperties(writer, root, qxpropertymode_lzham, qxstring(), bytes, binaryname, compression);
    }
    const bool binarystaged = binarybuilt && stagebytes(files, binaryname, bytes);
    if (!reportwrite(binarystaged, binaryname) || !textstaged) return false;
    uint64_t failed = 0;
    if (commitstaged(files, failed)) return true;
    // Only a rename itself failed: the file it was meant for is named.
    return reportwrite(false, failed == 0 && !textname.empty() ? textname : binaryname);
}
