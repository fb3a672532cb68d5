// Start-up and shutdown of the intro. For now the intro only clears the
// picture; its resources come later.
#include "intro.h"

#include "placeholder_picture.h"
#include "shell/saver_window.h"

void IntroStartup() {
    ClearPlaceholderPicture();
    PresentFrame();
}

void IntroShutdown() {}
