// Wave-out audio declarations (winmm), implemented on Linux by platform/.
#pragma once

#include "win32/base.h"
