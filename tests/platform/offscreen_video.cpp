// Every window test runs on SDL's offscreen driver and prints message boxes.
#include <cstdlib>

namespace {

struct OffscreenVideo {
    OffscreenVideo() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SPARSE_SAVER_MESSAGE_BOX", "stderr", 1);
    }
} offscreenVideo;

}  // namespace
