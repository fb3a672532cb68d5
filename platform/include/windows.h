// The Win32 subset this program uses, implemented on Linux by platform/.
// Code outside platform/ includes <windows.h> exactly as it would on Windows;
// on Linux this directory is on the include path instead of the system SDK.
#pragma once

#include "win32/base.h"
#include "win32/kernel.h"
#include "win32/user.h"
#include "win32/gdi.h"
#include "win32/registry.h"
#include "win32/resource.h"
