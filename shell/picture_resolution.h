// Whether the picture is drawn at the screen's (or window's) own resolution
// or at 640 x 480 and scaled up, from the setting and the OpenGL renderer.
#pragma once

#include "settings.h"

// A renderer that draws on the processor (Mesa's llvmpipe and softpipe,
// Windows' "GDI Generic", SwiftShader, ...), judged by GL_RENDERER and
// GL_VENDOR; either may be null.
bool IsSoftwareRenderer(const char* renderer, const char* vendor);

// How the saver draws its picture. Auto is native on a hardware renderer,
// where the larger picture costs little, and original on a software one,
// where it would cost the frame rate. Native on a hardware renderer also
// smooths its edges with a multisampled buffer, which a software renderer
// would pay for on every pixel.
struct PictureChoice {
    bool native;
    bool multisampled;
};
constexpr int kPictureSamples = 4;  // per pixel, where the GL offers them
PictureChoice ChoosePicture(Resolution resolution, bool softwareRenderer);

// The renderer of the current GL context.
bool CurrentRendererIsSoftware();
