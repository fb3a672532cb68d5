// The camera set-ups: the only code that touches the viewport or the
// projection. Each leaves the modelview matrix current and at identity.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include "intro/viewport.h"

struct StoredTexture;

// Near plane in single precision on purpose; far plane 600.
constexpr float kNearPlane = 0.1f;
constexpr double kFarPlane = 600.0;

// Virtual pixels (480 to the window's height), origin top-left, y down;
// eye z -1..1.
void SetPixelProjection();
void SetPerspective45();
void SetPerspective(float fieldOfView);
// Asks the current context what a square capture may be.
CaptureLimits ReadCaptureLimits();
// The side in window pixels of a square capture of `virtualSize` virtual
// pixels: scaled with the window, within what the GL allows.
int ScaledCaptureSize(int virtualSize, const CaptureLimits& limits);
// Clears, then sets a square perspective viewport of `size` pixels in the
// picture's lower-left corner for drawing what CopyToTexture takes.
void BeginSquareCapture(float fieldOfView, int size);
// Copies the picture's lower-left size x size pixels into the texture, clears
// colour (and depth when asked) and restores the full-picture viewport.
void CopyToTexture(int size, const StoredTexture* texture, int windowWidth, int windowHeight,
                   unsigned char clearDepth);
