// A glyph's outline flattened into closed polygons.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstddef>
#include <vector>

// Vertices in em units (the em square is 1.0), y upwards, z = 0: three
// doubles each, as the GLU tessellator takes them.
struct GlyphContours {
    std::vector<std::array<double, 3>> points;
    std::vector<std::size_t> ends;  // one past the last point of each contour
};

// Flattens an outline loaded in font units (FT_LOAD_NO_SCALE) so that no
// chord strays more than `deviation` em from its curve. Quadratic and cubic
// segments alike; contours too small to enclose anything are dropped. False
// when FreeType cannot walk the outline.
bool FlattenOutline(const FT_Outline& outline, int unitsPerEm, double deviation, GlyphContours* contours);
