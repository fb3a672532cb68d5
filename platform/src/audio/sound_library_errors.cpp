// Standard error is kept for the program's own one-line messages: XScreenSaver
// logs a hack's standard error, and a terminal shows it at every start.
#include "audio/sound_library_errors.h"

#include <mutex>

#include <dlfcn.h>

namespace {

// The sound library's name as SDL loads it at run time.
constexpr const char* kSoundLibrary = "libasound.so.2";
constexpr const char* kSetErrorHandler = "snd_lib_error_set_handler";

// The library's handler type, declared here: its header is not needed to
// build, and the library may be absent where the program runs.
using SoundErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                   ...);
using SetErrorHandler = int (*)(SoundErrorHandler handler);

extern "C" void DropSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

std::once_flag silenced;

void Silence() {
    // RTLD_NODELETE: the handler must outlive any unloading SDL does.
    void* library = dlopen(kSoundLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr) return;
    auto setHandler = reinterpret_cast<SetErrorHandler>(dlsym(library, kSetErrorHandler));
    if (setHandler != nullptr) setHandler(DropSoundLibraryError);
}

}  // namespace

void SilenceSoundLibraryErrors() { std::call_once(silenced, Silence); }
