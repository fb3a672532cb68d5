// What GL would draw, captured in feedback mode instead: every polygon's
// window-space vertices (x, y, depth) and the number of points.
#pragma once

#include <GL/gl.h>

#include <array>
#include <vector>

using FeedbackVertex = std::array<float, 3>;

struct Feedback {
    std::vector<std::vector<FeedbackVertex>> polygons;
    int points = 0;
    bool overflowed = false;
};

template <typename Draw>
Feedback CaptureFeedback(Draw draw, std::size_t capacity = std::size_t(1) << 21) {
    std::vector<GLfloat> buffer(capacity);
    glFeedbackBuffer(GLsizei(capacity), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint size = glRenderMode(GL_RENDER);
    Feedback feedback;
    if (size < 0) {
        feedback.overflowed = true;
        return feedback;
    }
    auto vertexAt = [&](GLint i) { return FeedbackVertex{buffer[i], buffer[i + 1], buffer[i + 2]}; };
    for (GLint i = 0; i < size;) {
        const GLint token = GLint(buffer[i++]);
        if (token == GL_POLYGON_TOKEN) {
            const GLint count = GLint(buffer[i++]);
            std::vector<FeedbackVertex> polygon;
            for (GLint k = 0; k < count; ++k, i += 3) polygon.push_back(vertexAt(i));
            feedback.polygons.push_back(polygon);
        } else if (token == GL_POINT_TOKEN) {
            ++feedback.points;
            i += 3;
        } else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            i += 6;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            i += 3;  // bitmap and pixel tokens: one vertex
        }
    }
    return feedback;
}

// One end of a drawn line in window space (x, y, depth) with its opacity.
struct LineEnd {
    float x, y, depth, alpha;
};
using LineSegment = std::array<LineEnd, 2>;

// Every line segment GL would draw, in order, each end with its colour's
// opacity (feedback in GL_3D_COLOR: x, y, z, then r, g, b, a).
template <typename Draw>
std::vector<LineSegment> CaptureLines(Draw draw, std::size_t capacity = std::size_t(1) << 20) {
    constexpr GLint kVertexFloats = 7;
    std::vector<GLfloat> buffer(capacity);
    glFeedbackBuffer(GLsizei(capacity), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint size = glRenderMode(GL_RENDER);
    std::vector<LineSegment> lines;
    auto endAt = [&](GLint i) { return LineEnd{buffer[i], buffer[i + 1], buffer[i + 2], buffer[i + 6]}; };
    for (GLint i = 0; i < size;) {
        const GLint token = GLint(buffer[i++]);
        if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
            lines.push_back({endAt(i), endAt(i + kVertexFloats)});
            i += 2 * kVertexFloats;
        } else if (token == GL_POLYGON_TOKEN) {
            i += 1 + GLint(buffer[i]) * kVertexFloats;
        } else if (token == GL_PASS_THROUGH_TOKEN) {
            i += 1;
        } else {
            i += kVertexFloats;  // point, bitmap and pixel tokens: one vertex
        }
    }
    return lines;
}
