// sparse-capture: the intro's capture as a program of its own, so that only
// a capture loads the video and image encoders. sparse-render hands it
// --video, --frames and --textures with the same command line.
#include "tools/capture/capture_command.h"
#include "tools/render/command_outcome.h"

int main(int argc, char** argv) {
    // Before any output exists: an interrupted capture ends in order and
    // leaves what was there.
    CatchInterrupts();
    return RunCaptureCommand(argc, argv);
}
