// wglUseFontOutlinesA: glyph outlines of the selected font as OpenGL display
// lists of flat polygons in the z = 0 plane, in em units (the em square is
// 1.0), baseline at y = 0, y upwards. Extrusion is not built: a non-zero
// extrusion still draws the front face only.
#include "gdi/font_face.h"
#include "gdi/font_objects.h"
#include "gdi/outline_font_contours.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include FT_OUTLINE_H
#include FT_BBOX_H

#include <deque>
#include <vector>

namespace {

// Highest character code plus one that a face can hold.
constexpr DWORD kCodeLimit = 0x110000;

struct OutlineBuild {
    FT_Face face = nullptr;
    double deviation = 0;  // em
    int format = WGL_FONT_POLYGONS;
    GLUtesselator* tessellator = nullptr;
    GlyphContours contours;
    std::deque<std::array<double, 3>> addedVertices;  // made where contours cross
    std::vector<const GLdouble*> triangles;           // three vertices each
    bool failed = false;
};

void GLAPIENTRY OnVertex(void* vertex, void* build) {
    static_cast<OutlineBuild*>(build)->triangles.push_back(static_cast<const GLdouble*>(vertex));
}

// Having this callback makes the tessellator hand out separate triangles only.
void GLAPIENTRY OnEdgeFlag(GLboolean /*boundary*/, void* /*build*/) {}

void GLAPIENTRY OnCombine(GLdouble coordinates[3], void* /*neighbours*/[4], GLfloat /*weights*/[4], void** vertex,
                          void* build) {
    auto& added = static_cast<OutlineBuild*>(build)->addedVertices;
    added.push_back({coordinates[0], coordinates[1], coordinates[2]});
    *vertex = added.back().data();
}

void GLAPIENTRY OnError(GLenum /*error*/, void* build) { static_cast<OutlineBuild*>(build)->failed = true; }

template <typename Callback>
void SetCallback(GLUtesselator* tessellator, GLenum which, Callback callback) {
    gluTessCallback(tessellator, which, reinterpret_cast<_GLUfuncptr>(callback));
}

GLUtesselator* MakeTessellator() {
    GLUtesselator* tessellator = gluNewTess();
    if (tessellator == nullptr) {
        return nullptr;
    }
    SetCallback(tessellator, GLU_TESS_VERTEX_DATA, OnVertex);
    SetCallback(tessellator, GLU_TESS_EDGE_FLAG_DATA, OnEdgeFlag);
    SetCallback(tessellator, GLU_TESS_COMBINE_DATA, OnCombine);
    SetCallback(tessellator, GLU_TESS_ERROR_DATA, OnError);
    // TrueType fills by the nonzero rule: counters wind against their outer contour.
    gluTessProperty(tessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessNormal(tessellator, 0.0, 0.0, 1.0);
    return tessellator;
}

// One batch of triangles per glyph, counter-clockwise seen from +z.
void DrawPolygons(OutlineBuild& build) {
    auto& points = build.contours.points;
    build.addedVertices.clear();
    build.triangles.clear();
    gluTessBeginPolygon(build.tessellator, &build);
    std::size_t start = 0;
    for (std::size_t end : build.contours.ends) {
        gluTessBeginContour(build.tessellator);
        for (std::size_t i = start; i < end; ++i) {
            gluTessVertex(build.tessellator, points[i].data(), points[i].data());
        }
        gluTessEndContour(build.tessellator);
        start = end;
    }
    gluTessEndPolygon(build.tessellator);
    if (build.triangles.empty()) {
        return;
    }
    glBegin(GL_TRIANGLES);
    for (const GLdouble* vertex : build.triangles) {
        glVertex3dv(vertex);
    }
    glEnd();
}

void DrawLineLoops(const GlyphContours& contours) {
    std::size_t start = 0;
    for (std::size_t end : contours.ends) {
        glBegin(GL_LINE_LOOP);
        for (std::size_t i = start; i < end; ++i) {
            glVertex3dv(contours.points[i].data());
        }
        glEnd();
        start = end;
    }
}

// The measures of the glyph in the face's slot, loaded in font units.
GLYPHMETRICSFLOAT MeasureGlyph(FT_Face face) {
    const FT_GlyphSlot slot = face->glyph;
    const double emPerUnit = 1.0 / face->units_per_EM;
    GLYPHMETRICSFLOAT metrics = {};
    metrics.gmfCellIncX = static_cast<FLOAT>(slot->metrics.horiAdvance * emPerUnit);
    metrics.gmfCellIncY = 0.0f;
    FT_BBox box = {};
    if (slot->outline.n_points > 0 && FT_Outline_Get_BBox(&slot->outline, &box) == 0) {
        metrics.gmfBlackBoxX = static_cast<FLOAT>((box.xMax - box.xMin) * emPerUnit);
        metrics.gmfBlackBoxY = static_cast<FLOAT>((box.yMax - box.yMin) * emPerUnit);
        metrics.gmfptGlyphOrigin.x = static_cast<FLOAT>(box.xMin * emPerUnit);
        metrics.gmfptGlyphOrigin.y = static_cast<FLOAT>(box.yMax * emPerUnit);
    }
    return metrics;
}

bool LoadGlyphOutline(OutlineBuild& build, DWORD code, GLYPHMETRICSFLOAT* metrics) {
    FT_Face face = build.face;
    if (FT_Load_Glyph(face, GlyphIndexOfAnsiCode(face, code), FT_LOAD_NO_SCALE) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        build.contours = {};
        return false;
    }
    *metrics = MeasureGlyph(face);
    return FlattenOutline(face->glyph->outline, face->units_per_EM, build.deviation, &build.contours);
}

// Like the lists Windows makes: the glyph, then a move by its advance.
void CompileGlyphList(OutlineBuild& build, GLuint list, const GLYPHMETRICSFLOAT& metrics) {
    glNewList(list, GL_COMPILE);
    glNormal3f(0.0f, 0.0f, 1.0f);
    if (build.format == WGL_FONT_POLYGONS) {
        DrawPolygons(build);
    } else {
        DrawLineLoops(build.contours);
    }
    glTranslatef(metrics.gmfCellIncX, metrics.gmfCellIncY, 0.0f);
    glEndList();
}

bool BuildGlyphLists(OutlineBuild& build, DWORD first, DWORD count, DWORD listBase, LPGLYPHMETRICSFLOAT metrics) {
    for (DWORD i = 0; i < count; ++i) {
        GLYPHMETRICSFLOAT glyphMetrics = {};
        if (!LoadGlyphOutline(build, first + i, &glyphMetrics)) {
            build.failed = true;
        }
        CompileGlyphList(build, listBase + i, glyphMetrics);
        if (metrics != nullptr) {
            metrics[i] = glyphMetrics;
        }
    }
    return !build.failed;
}

bool ValidRequest(DWORD first, DWORD count, DWORD listBase, FLOAT deviation, int format) {
    if (format != WGL_FONT_POLYGONS && format != WGL_FONT_LINES) {
        return false;
    }
    if (!(deviation >= 0.0f) || listBase == 0 || first >= kCodeLimit || count > kCodeLimit - first) {
        return false;
    }
    if (count > 0 && static_cast<GLuint>(listBase + count - 1) < listBase) {
        return false;
    }
    // Lists cannot be made while another is being compiled.
    GLint compiling = 0;
    glGetIntegerv(GL_LIST_INDEX, &compiling);
    return compiling == 0;
}

}  // namespace

BOOL WINAPI wglUseFontOutlinesA(HDC dc, DWORD first, DWORD count, DWORD listBase, FLOAT deviation,
                                FLOAT /*extrusion*/, int format, LPGLYPHMETRICSFLOAT metrics) {
    FontRequest request;
    if (!SelectedFontRequest(dc, &request) || wglGetCurrentContext() == nullptr ||
        !ValidRequest(first, count, listBase, deviation, format)) {
        return FALSE;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return FALSE;
    }
    OutlineBuild build;
    build.deviation = deviation;
    build.format = format;
    build.face = OpenFontFace(library, ChooseFontFace(request));
    build.tessellator = MakeTessellator();
    bool built = build.face != nullptr && build.face->units_per_EM > 0 && build.tessellator != nullptr &&
                 BuildGlyphLists(build, first, count, listBase, metrics);
    if (build.tessellator != nullptr) {
        gluDeleteTess(build.tessellator);
    }
    if (build.face != nullptr) {
        FT_Done_Face(build.face);
    }
    FT_Done_FreeType(library);
    return built ? TRUE : FALSE;
}
