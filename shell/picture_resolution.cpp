/*
 * Decides whether the picture is drawn natively and multisampled. The decision comes from the
 * resolution setting and from whether the current GL renderer or vendor name contains a known
 * software-rasteriser mark.
 */
#include "picture_resolution.h"

#include <GL/gl.h>

#include <cctype>
#include <string>

namespace {

// Lower-case pieces of GL_RENDERER or GL_VENDOR that only software
// rasterisers report.
constexpr const char* kSoftwareMarks[] = {
    "llvmpipe", "softpipe", "gdi generic", "swiftshader", "software rasterizer", "swrast", "lavapipe",
    "microsoft basic render", "mesa offscreen", "mesa x11",
};

std::string Lower(const char* text) {
    std::string lower = text != nullptr ? text : "";
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}  // namespace

bool IsSoftwareRenderer(const char* renderer, const char* vendor) {
    // Both names are lower-cased so matching ignores case. The newline between them stops a mark
    // from matching across the end of one name and the start of the other.
    const std::string names = Lower(renderer) + "\n" + Lower(vendor);
    for (const char* mark : kSoftwareMarks) {
        if (names.find(mark) != std::string::npos) return true;
    }
    return false;
}

PictureChoice ChoosePicture(Resolution resolution, bool softwareRenderer) {
    bool native = !softwareRenderer;
    if (resolution == Resolution::Original) native = false;
    if (resolution == Resolution::Native) native = true;
    // Multisampling needs native drawing on hardware, so Native forced on a software renderer
    // gives {true, false}.
    return {native, native && !softwareRenderer};
}

bool CurrentRendererIsSoftware() {
    return IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
                              reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
}
