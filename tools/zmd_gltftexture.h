// The image a material's diffuse texture stands for, found beside the
// scene by the converter's naming: the texture is named after its file
// without folder and extension.
#pragma once
#include <string>

#include "scene/qxxglexport.h"

struct zmd_gltfimage {
    std::string uri;   // relative to the output's folder
    std::string note;  // set instead of uri when the file is there but glTF cannot take it
    bool repeats = true;
    bool repeatt = true;
};

// True when the material binds a diffuse texture whose file lies in
// scenefolder: a PNG or JPEG gets its URI; a BMP, TIFF or the converter's
// own texture form gets a note saying why it is left out. PNG and JPEG
// are looked for first, so a model shipped with both kinds keeps its
// picture.
bool zmd_findtexture(const qxxglmaterial_impexp& material, const std::string& scenefolder,
                     const std::string& outputfolder, zmd_gltfimage& image);

// A relative path as a URI reference: every byte outside the unreserved
// set and "/" percent-encoded, so any file name the system allows (a
// Latin-1 one too) names the same file.
std::string zmd_gltfuri(const std::string& path);
