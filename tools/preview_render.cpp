/*
 * Turns a mesh into one finished picture: the background, then a caption band across the top, then
 * either the shaded triangles or a centred note when the mesh has none. preview_layoutfor alone
 * splits the picture into band and scene. Drawing and camera both take their geometry from it, so
 * the exposed camera matches the drawn pixels as long as the image has the size the settings ask
 * for.
 */
#include "tools/preview_render.h"

#include <algorithm>

#include "tools/preview_font.h"
#include "tools/preview_raster.h"
#include "tools/preview_shade.h"

namespace {

// What an artist sees instead of a blank picture when there is nothing to
// draw, so an empty file is not mistaken for a camera gone wrong.
constexpr const char* emptynote = "empty scene: no triangles";

void drawcaption(preview_image& image, const preview_layout& layout, const char* caption) {
    if (layout.captionheight == 0) return;
    preview_fillrect(image, 0, 0, image.width, layout.captionheight, preview_captionband);
    const int32_t margin = 2 * layout.fontscale;
    preview_drawtext(image, margin, margin, layout.fontscale, caption, preview_textcolour);
}

void drawemptynote(preview_image& image, const preview_layout& layout) {
    const int32_t scale = layout.fontscale;
    const preview_viewport& vp = layout.scene;
    // A note wider than the viewport makes x negative here; the clamp below then starts the text
    // at column 0.
    const int32_t x = vp.x + (vp.width - preview_textwidth(emptynote, scale)) / 2;
    const int32_t y = vp.y + (vp.height - preview_glyphheight * scale) / 2;
    preview_drawtext(image, std::max(0, x), y, scale, emptynote, preview_textcolour);
}

}  // namespace

preview_layout preview_layoutfor(int32_t width, int32_t height) {
    preview_layout layout;
    // Whole-number division: 1600x600 gives min(4, 2) = 2, and a picture too small for either
    // divisor gives 0, raised to 1.
    layout.fontscale = std::max(1, std::min(width / 400, height / 300));
    const int32_t band = (preview_glyphheight + 3) * layout.fontscale;
    // The band is kept only when it takes at most a quarter of the height.
    layout.captionheight = height >= 4 * band ? band : 0;
    layout.scene = {0, layout.captionheight, std::max(0, width), std::max(0, height - layout.captionheight)};
    return layout;
}

preview_camera preview_cameraforscene(const preview_mesh& mesh, const preview_settings& settings) {
    const preview_layout layout = preview_layoutfor(settings.width, settings.height);
    return preview_framecamera(preview_meshbounds(mesh), settings.view, layout.scene);
}

preview_image preview_render(const preview_mesh& mesh, const preview_settings& settings, const char* caption) {
    preview_image image = preview_makeimage(settings.width, settings.height, preview_background);
    const preview_layout layout = preview_layoutfor(image.width, image.height);
    drawcaption(image, layout, caption);
    if (mesh.triangles.empty()) {
        drawemptynote(image, layout);
        return image;
    }
    preview_target target = preview_maketarget(image, layout.scene);
    preview_drawmesh(target, preview_cameraforscene(mesh, settings), mesh, settings.flat);
    return image;
}
