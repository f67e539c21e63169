/*
 * Draws a preview in a fixed order: cleared image, caption, then the scene or a note in its place.
 * The layout follows from the picture size alone, and the scene viewport begins right under the
 * caption band, so the two share no rows. Camera framing works out the same layout from the
 * settings, which lets a caller get the camera without drawing anything.
 */
#include "tools/qxpreview_render.h"

#include <algorithm>

#include "tools/qxpreview_font.h"
#include "tools/qxpreview_raster.h"
#include "tools/qxpreview_shade.h"

namespace {

// What an artist sees instead of a blank picture when there is nothing to
// draw, so an empty file is not mistaken for a camera gone wrong.
constexpr const char* emptynote = "empty scene: no triangles";

void drawcaption(qxpreview_image& image, const qxpreview_layout& layout, const char* caption) {
    if (layout.captionheight == 0) return;
    qxpreview_fillrect(image, 0, 0, image.width, layout.captionheight, qxpreview_captionband);
    const int32_t margin = 2 * layout.fontscale;
    qxpreview_drawtext(image, margin, margin, layout.fontscale, caption, qxpreview_textcolour);
}

void drawemptynote(qxpreview_image& image, const qxpreview_layout& layout) {
    const int32_t scale = layout.fontscale;
    const qxpreview_viewport& vp = layout.scene;
    const int32_t x = vp.x + (vp.width - qxpreview_textwidth(emptynote, scale)) / 2;
    const int32_t y = vp.y + (vp.height - qxpreview_glyphheight * scale) / 2;
    qxpreview_drawtext(image, std::max(0, x), y, scale, emptynote, qxpreview_textcolour);
}

}  // namespace

qxpreview_layout qxpreview_layoutfor(int32_t width, int32_t height) {
    qxpreview_layout layout;
    // The smaller ratio decides, so text grows only when both sides do: 1200x600 gives min(3, 2) =
    // 2, while 300x200 gives 0, raised to 1.
    layout.fontscale = std::max(1, std::min(width / 400, height / 300));
    const int32_t band = (qxpreview_glyphheight + 3) * layout.fontscale;
    layout.captionheight = height >= 4 * band ? band : 0;
    layout.scene = {0, layout.captionheight, std::max(0, width), std::max(0, height - layout.captionheight)};
    return layout;
}

qxpreview_camera qxpreview_cameraforscene(const qxpreview_mesh& mesh, const qxpreview_settings& settings) {
    const qxpreview_layout layout = qxpreview_layoutfor(settings.width, settings.height);
    // Corners that are not finite do not count towards the box; if none is finite the box stays
    // empty and qxpreview_framecamera frames a cube from -1 to 1 instead.
    return qxpreview_framecamera(qxpreview_meshbounds(mesh), settings.view, layout.scene);
}

qxpreview_image qxpreview_render(const qxpreview_mesh& mesh, const qxpreview_settings& settings,
                                 const char* caption) {
    qxpreview_image image = qxpreview_makeimage(settings.width, settings.height, qxpreview_background);
    const qxpreview_layout layout = qxpreview_layoutfor(image.width, image.height);
    drawcaption(image, layout, caption);
    if (mesh.triangles.empty()) {
        drawemptynote(image, layout);
        return image;
    }
    qxpreview_target target = qxpreview_maketarget(image, layout.scene);
    qxpreview_drawmesh(target, qxpreview_cameraforscene(mesh, settings), mesh, settings.flat);
    return image;
}
