// One intro frame. For now: the light grey background every scene starts on.
#include "intro.h"

#include "call_counts.h"

#include <GL/gl.h>

void ClearPlaceholderPicture() {
    glClearColor(0.7f, 0.7f, 0.7f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void IntroFrame() {
    ++introCallCounts.frames;
    ClearPlaceholderPicture();
}
