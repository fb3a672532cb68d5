/*
 * Tests how the GL renderer is classed as software or hardware, and what picture is chosen from
 * that. IsSoftwareRenderer takes the renderer and vendor strings, and either may be null. The
 * cases show that a software name in either string decides, that an upper-case LLVMPIPE matches
 * too, and that null or empty strings count as hardware. ChoosePicture then turns the configured
 * Resolution and that verdict into two flags: draw at native size, and multisample.
 */
#include "shell/picture_resolution.h"

#include <gtest/gtest.h>

namespace {

struct RendererCase {
    const char* renderer;
    const char* vendor;
    bool software;
};

// Hardware drivers that mention Mesa or LLVM, such as the Intel, AMD and virgl lines, must not be
// taken for software renderers. The null-renderer case shows that the vendor string alone can
// decide.
TEST(PictureResolution, SoftwareRenderersAreKnownByName) {
    const RendererCase cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", true},
        {"softpipe", "Mesa/X.org", true},
        {"GDI Generic", "Microsoft Corporation", true},
        {"Google SwiftShader", "Google Inc.", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", "Google Inc.", true},
        {"Software Rasterizer", "Mesa Project", true},
        {"Mesa X11", "Brian Paul", true},
        {"Microsoft Basic Render Driver", "Microsoft", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "Intel", false},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", "AMD", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", "NVIDIA Corporation", false},
        {"virgl (Mesa Intel)", "Mesa", false},
        {"LLVMPIPE", nullptr, true},
        {nullptr, "llvmpipe vendor", true},
        {nullptr, nullptr, false},
        {"", "", false},
    };
    for (const RendererCase& c : cases) {
        SCOPED_TRACE(c.renderer != nullptr ? c.renderer : "(null)");
        EXPECT_EQ(IsSoftwareRenderer(c.renderer, c.vendor), c.software);
    }
}

// In these cases Auto goes native only on hardware, Original never goes native, and Native always
// does. Multisampling appears only where native size meets a hardware renderer.
TEST(PictureResolution, AutoFollowsTheRendererAndOnlyHardwareMultisamples) {
    struct ChoiceCase {
        Resolution resolution;
        const char* renderer;
        bool native;
        bool multisampled;
    };
    const ChoiceCase cases[] = {
        {Resolution::Auto, "llvmpipe (LLVM 15.0.6, 256 bits)", false, false},
        {Resolution::Auto, "GDI Generic", false, false},
        {Resolution::Auto, "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true},
        {Resolution::Auto, nullptr, true, true},
        {Resolution::Original, "NVIDIA GeForce RTX 3060/PCIe/SSE2", false, false},
        {Resolution::Original, "llvmpipe", false, false},
        {Resolution::Native, "llvmpipe", true, false},
        {Resolution::Native, "NVIDIA GeForce RTX 3060/PCIe/SSE2", true, true},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.renderer != nullptr ? c.renderer : "(null)");
        // The vendor is passed as null, so only the renderer string decides; a null renderer
        // therefore counts as hardware and Auto goes native.
        const PictureChoice choice = ChoosePicture(c.resolution, IsSoftwareRenderer(c.renderer, nullptr));
        EXPECT_EQ(choice.native, c.native);
        EXPECT_EQ(choice.multisampled, c.multisampled);
    }
}

}  // namespace
