// The page of gurdo_zmd view: one HTML file that holds three.js, the
// scene's .glb and what the side panel lists, and opens from disk with no
// network.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scene/qxxglexport.h"
#include "tools/preview_camera.h"

// False when this build has no three.js to put into pages.
bool zmd_viewavailable();

// The bytes the page's scripts and styles take.
uint64_t zmd_viewscriptsize();

struct zmd_viewscene {
    std::string name;                // the page's title, UTF-8
    const qxxglscene_impexp* scene;  // for the panel
    std::vector<uint8_t> glb;        // made with its materials indexed
    preview_camera camera;           // the preview's, for the first view and for #preview
    preview_bounds bounds;
    int32_t width = 0, height = 0;   // of the preview picture the camera is for
    std::vector<std::string> notes;  // what the panel warns of
};

std::string zmd_viewpage(const zmd_viewscene& view);

// Bytes as base64 (RFC 4648, padded).
std::string zmd_base64(const std::vector<uint8_t>& bytes);
