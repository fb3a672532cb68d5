// Services of this program's platform that Win32 has no call for: one music
// player among several saver processes, a picture of fixed size drawn into a
// window of any size, full screen on request, and where the settings live.
// The shell includes it by its path from the source root, so that the
// Windows build (platform/windows/) reads the same declarations.
#pragma once

#include <windows.h>

#include <string>

// Per user: true for the one process that holds the music lock, taken at the
// first call and kept until ReleaseMusicLock or the end of the process. While
// another process holds it, the first call waits up to patienceMilliseconds
// for it to let go. A lock that cannot be had for any reason but another
// holder counts as taken.
bool TakeMusicLock(DWORD patienceMilliseconds);
void ReleaseMusicLock();

// From the next wglMakeCurrent on, GL draws the window's picture at this size
// and SwapBuffers scales it into the window with its shape kept and black
// bars beside it, whatever size the window takes. A child of another
// program's window follows that window's size from then on. false when the
// window cannot (no such window of ours, or a size that is not positive).
bool DrawWindowAtPictureSize(HWND window, int width, int height);

// As DrawWindowAtPictureSize, but the picture of this shape is drawn at the
// largest size that fits the window's drawable, in its own pixels, and
// follows the drawable as it changes. false where the platform cannot: the
// intro then draws at the window's size.
bool DrawWindowAtOwnResolution(HWND window, int shapeWidth, int shapeHeight);

// The size GL draws the window's picture at now (its client size when
// nothing is scaled). Read before every frame.
bool CurrentPictureSize(HWND window, int* width, int* height);

// Top-level windows made from now on draw into a buffer of this many
// samples per pixel where the GL offers one, into a plain one where not; 0
// or 1 for none. A window whose picture the platform scales never is: the
// scaling leaves the edges as smooth as the picture's resolution allows.
void RequestMultisampling(int samples);

// Between a normal window and full screen on its monitor.
bool ToggleWindowFullScreen(HWND window);

// The settings file, for the user to read; empty when no home folder is known.
std::string SettingsFileLocation();
