#include "converter/materialchannels.h"

#include <utility>

#include "converter/logsources.h"
#include "foundation/qxassert.h"
#include "foundation/qxfile.h"
#include "foundation/qxlog.h"
#include "scene/qxtexturevalue.h"

namespace {

// Probed in this order; the first name whose file has any content wins.
const char* const defaultchannels[defaultchannelcount] = {"bump",       "normal",       "ambient", "specular",
                                                          "reflection", "illumination", "light"};
// Which extension matched is not kept: a hit only proves that the channel exists, and the binding
// carries a name without one.
const char* const candidateextensions[candidateextensioncount] = {".bmp", ".tif", ".png", ".zmt"};

bool endswith(const qxstring& text, const char* suffix) {
    const qxstring tail(suffix);
    return text.length() >= tail.length() && text.right(tail.length()) == tail;
}

qxstring joined(std::initializer_list<qxstring> parts) {
    qxstring out;
    for (const qxstring& part : parts) out.append(part);
    return out;
}

// True when one of the four candidate files of stem_channel is not empty.
// The stem holds the model's bytes, so the name is made as the modeller's
// own program made it.
bool candidateexists(const qxstring& stem, uint32_t channel) {
    for (uint32_t e = 0; e < candidateextensioncount; ++e)
        if (qxfile::sizebymodelname(qxstring::concat(qxstring("./"), channelcandidate(stem, channel, e))) >= 1)
            return true;
    return false;
}

void adddefaultchannelsof(qxxglmaterial_impexp& material) {
    // Only the first texture is looked at; a material without one, or with a name outside the
    // convention, is logged and left unchanged.
    const qxstring texture = material.texture_list.empty() ? qxstring() : material.texture_list[0].name;
    qxlogf(convertersource, qxht("material '%s':  texture='%s'\n"), material.name, texture);
    qxstring stem;
    if (material.texture_list.empty() || !conventionstem(texture, stem)) return;

    // A hit does not end the loop: for hull_color, the files hull_specular.png and hull_light.bmp
    // add two channels.
    for (uint32_t c = 0; c < defaultchannelcount; ++c) {
        const qxstring channel(defaultchannels[c]);
        const qxstring candidate = joined({qxstring("./"), stem, qxstring("_"), channel});
        if (!candidateexists(stem, c)) continue;
        // The texture is named after the file without folder and extension.
        const qxstring name = qxpath::title(candidate);
        qxlogf(convertersource, qxht("  add channel '%s'  texture='%s'\n"), channel, name);
        // A bump image stands for the normal map of the same stem.
        if (channel.equals("bump")) {
            // If the normal file exists too, the next pass finds this binding and replaces it in
            // place, so "normal" is not bound twice.
            bindtexturebyname(material, qxstring("normal"), qxstring::concat(stem, qxstring("_normal")));
        } else {
            bindtexturebyname(material, channel, name);
        }
    }
}

}  // namespace

const char* defaultchannelname(uint32_t channel) {
    qxassert(channel < defaultchannelcount);
    return defaultchannels[channel];
}

// The name has no folder: stem "hull", channel 3 and extension 1 give "hull_specular.tif".
qxstring channelcandidate(const qxstring& stem, uint32_t channel, uint32_t extension) {
    qxassert(channel < defaultchannelcount && extension < candidateextensioncount);
    return joined({stem, qxstring("_"), qxstring(defaultchannels[channel]), qxstring(candidateextensions[extension])});
}

bool conventionstem(const qxstring& texture, qxstring& stem) {
    if (!endswith(texture, "_color")) return false;
    // Six is the length of "_color"; a texture named just "_color" passes with an empty stem.
    stem = texture.left(texture.length() - 6);
    return true;
}

void assignchannel(qxxglmaterial_impexp& material, const qxstring& channel, const qxtexturehandle& texture) {
    qxassert(!texture.empty());
    for (qx_qxtexture_index_pair_impexp& binding : material.texture_list) {
        if (!(binding.channel == channel)) continue;
        // Identity is compared, not the name, so a newly made texture replaces an older one of
        // equal name.
        if (binding.texture.get() != texture.get()) binding = qx_qxtexture_index_pair_impexp(channel, texture);
        return;
    }
    material.texture_list.push(qx_qxtexture_index_pair_impexp(channel, texture));
}

void bindtexturebyname(qxxglmaterial_impexp& material, const qxstring& channel, const qxstring& texturename) {
    qxtexturevalue value(0, 0, 0, 1.0f, 1, 1.0f, texturename, texturename);
    qxtexturehandle texture = qxtexturehandle::create(std::move(value));
    assignchannel(material, channel, texture);
    // Must follow assignchannel, since until then this handle is what holds the new texture.
    texture.release();
}

void adddefaultchannels(qxxglscene_impexp& scene) {
    qxlogf(convertersource, qxht("automatically adding default channel names for %u materials:\n"),
           static_cast<uint32_t>(scene.material_list.size()));
    for (qxxglmaterial_impexp* material : scene.material_list) adddefaultchannelsof(*material);
}
