// Input rules of the saver window: what ends the saver, and the password step.
#pragma once

#include <windows.h>

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void RequestClose();
void BeginPasswordCheck();
void EndPasswordCheck();
