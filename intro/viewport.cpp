#include "viewport.h"

namespace {
constexpr int kInitialWidth = 640;
}

// Height is three quarters of the width, in integer shifts.
WindowSize ViewportSize = {kInitialWidth, (kInitialWidth >> 2) + (kInitialWidth >> 1)};
