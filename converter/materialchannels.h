// Texture channels of the export materials: binding a texture to a named
// channel, and the naming convention that adds further channels for a
// diffuse texture called <stem>_color when image files <stem>_<channel>
// lie in the current folder.
#pragma once
#include <cstdint>

#include "foundation/qxstring.h"
#include "scene/qxtexturehandle.h"
#include "scene/qxxglexport.h"

// Binds texture to channel: the first binding of that channel is updated in
// place (unless it already holds this very texture), else one is appended.
void assignchannel(qxxglmaterial_impexp& material, const qxstring& channel, const qxtexturehandle& texture);

// Makes a new shared texture named texturename and binds it to channel;
// the binding is then its only owner. Nothing is cached by name.
void bindtexturebyname(qxxglmaterial_impexp& material, const qxstring& channel, const qxstring& texturename);

// The naming-convention pass over all materials, with its log lines.
void adddefaultchannels(qxxglscene_impexp& scene);

// The files the convention looks for, shared with the batch command that
// gathers them for a model: for each channel in probe order, for each
// extension in order, "<stem>_<channel><extension>" in the current folder.
inline constexpr uint32_t defaultchannelcount = 7;
inline constexpr uint32_t candidateextensioncount = 4;
const char* defaultchannelname(uint32_t channel);
qxstring channelcandidate(const qxstring& stem, uint32_t channel, uint32_t extension);

// True when a diffuse texture name follows the convention (ends in "_color"),
// with stem set to the name without that ending.
bool conventionstem(const qxstring& texture, qxstring& stem);
