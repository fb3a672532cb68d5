// Whether the picture is drawn at the screen's (or window's) own resolution
// or at 640 x 480 and scaled up, from the setting and the OpenGL renderer.
#pragma once

#include "settings.h"

// A renderer that draws on the processor (Mesa's llvmpipe and softpipe,
// Windows' "GDI Generic", SwiftShader, ...), judged by GL_RENDERER and
// GL_VENDOR; either may be null.
bool IsSoftwareRenderer(const char* renderer, const char* vendor);

// Auto is native on a hardware renderer, where the larger picture costs
// little, and original on a software one, where it would cost the frame rate.
bool DrawsAtNativeResolution(Resolution resolution, const char* renderer, const char* vendor);

// The renderer of the current GL context.
bool CurrentRendererIsSoftware();
