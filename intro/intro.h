// What the saver window asks of the intro: start once the GL context is
// current, draw one frame per idle loop pass, shut down after the loop.
#pragma once

#include <cstdint>

void IntroStartup();
void IntroFrame();
void IntroShutdown();

// Performance-counter readings taken at the end of IntroStartup: the count
// the intro's counter time starts from, and counts per second.
extern std::int64_t timerBase;
extern std::int64_t timerFrequency;
