// What the saver window asks of the intro: start once the GL context is
// current, draw one frame per idle loop pass, shut down after the loop.
#pragma once

void IntroStartup();
void IntroFrame();
void IntroShutdown();
