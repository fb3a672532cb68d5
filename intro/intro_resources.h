// What the intro's start-up builds for the scenes, and what shutdown releases.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "outline_font.h"
#include "viewport.h"

struct IntroResources {
    HDC deviceContext = nullptr;
    OutlineFont* font = nullptr;
    GLUquadric* sphereQuadric = nullptr;  // smooth normals, texture coordinates on
    int domeTexture = -1;                 // slots of the texture store
    int environmentTexture = -1;
    int workTexture = -1;
    int captureTexture = -1;
    GLuint imageTexture = 0;              // GL name; not in the store
    CaptureLimits captureLimits;          // of the context the intro started on
};

extern IntroResources introResources;
