// A tiny bitmap font for the preview caption: 5x7 glyphs for printable
// ASCII with two more rows for descenders, drawn at an integer scale.
#pragma once
#include <cstdint>

#include "tools/preview_image.h"

inline constexpr int32_t preview_glyphwidth = 5;
inline constexpr int32_t preview_glyphheight = 9;   // the baseline is below row 6
inline constexpr int32_t preview_glyphadvance = 6;  // one blank column between glyphs

// Nine rows, top first; bit 4 is the leftmost column. Characters outside
// 32..126 show as '?'.
const uint8_t* preview_glyph(char c);

int32_t preview_textwidth(const char* text, int32_t scale);

// Clipped to the image; (x, y) is the top left corner of the first glyph.
void preview_drawtext(preview_image& image, int32_t x, int32_t y, int32_t scale, const char* text, preview_rgb colour);
