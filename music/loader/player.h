// Creating a player from a module id and releasing it with everything the
// loader allocated.
#pragma once

#include <windows.h>

#include "music/loader/xm_module.h"

// The module is read through the registered stream operations. Null when
// the stream cannot be opened or the module cannot be loaded; the reason
// then says why.
XmPlayer* CreatePlayer(LPCSTR id, SampleReader sampleReader, const char** reason = nullptr);
// Stops playback first; false for null.
bool DestroyPlayer(XmPlayer* player);
