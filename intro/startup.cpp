// Start-up and shutdown of the intro. For now the intro only clears the
// picture; its resources come later.
#include "intro.h"

#include "placeholder_intro.h"
#include "shell/saver_window.h"

IntroCallCounts introCallCounts;

void IntroStartup() {
    ++introCallCounts.startups;
    ClearPlaceholderPicture();
    PresentFrame();
}

void IntroShutdown() { ++introCallCounts.shutdowns; }
