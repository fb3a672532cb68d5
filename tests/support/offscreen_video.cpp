// Window tests run on SDL's offscreen driver and print message boxes instead of showing them.
#include <cstdlib>

namespace {

struct OffscreenVideo {
    OffscreenVideo() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SPARSE_SAVER_MESSAGE_BOX", "stderr", 1);
    }
} offscreenVideo;

}  // namespace
