// Windows, messages, cursor, display settings, message boxes and system
// parameters.
#pragma once

#include "base.h"
#include "kernel.h"
#include "gdi.h"

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};

// The field order is height before width and y before x, so filling this positionally in x, y, cx,
// cy order would swap them; set the fields by name.
struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};
using LPCREATESTRUCTA = CREATESTRUCTA*;

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;

// Each half is cut to 16 bits before joining: MAKELONG(0x12345, 2) gives 0x00022345.
#define MAKELONG(low, high) \
    (static_cast<LONG>((static_cast<DWORD>(static_cast<WORD>(low))) | (static_cast<DWORD>(static_cast<WORD>(high)) << 16)))
// Going through DWORD zero-extends: MAKEWPARAM(1, 0xFFFF) is 0xFFFF0001, although MAKELONG alone
// gives the negative LONG -65535.
#define MAKEWPARAM(low, high) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high))))
#define MAKELPARAM(low, high) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(low, high))))
// Going through SHORT keeps coordinates left of or above the origin negative: a low word of 0xFFFE
// gives -2.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<SHORT>(HIWORD(lp))))

// Class styles.
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_OWNDC 0x0020

// Window styles.
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// WS_CAPTION is WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000).
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// These share their values with WS_GROUP and WS_TABSTOP, so a style word alone cannot tell the two
// meanings apart.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Adds up to 0x00CF0000.
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CLIENTEDGE 0x00000200L

// Converts to the most negative int, -2147483648, a value no real position or size takes.
#define CW_USEDEFAULT (static_cast<int>(0x80000000))

// ShowWindow commands (SW_*) are declared with WinMain in kernel.h.

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_DISPLAYCHANGE 0x007E
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCACTIVATE 0x0086
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MOUSEWHEEL 0x020A
// Message numbers from WM_USER on are free for the program's own messages.
#define WM_USER 0x0400

// WM_ACTIVATE low words.
#define WA_INACTIVE 0
// These arrive in the low word of WM_ACTIVATE's wParam, so compare LOWORD(wParam), not the whole
// value.
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_SYSCOMMAND commands.
#define SC_CLOSE 0xF060
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170

// WM_SETCURSOR hit-test codes.
#define HTCLIENT 1

// Mouse-message key states.
#define MK_LBUTTON 0x0001
// Bits of a mouse message's wParam; several can be set at once, e.g. left button with Shift gives
// 0x0005.
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Virtual keys (letters and digits are their upper-case ASCII codes).
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// VK_MENU is the Alt key.
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_F1 0x70

// PeekMessageA options.
#define PM_NOREMOVE 0x0000
// With PM_NOREMOVE the message stays queued and the next peek returns it again.
#define PM_REMOVE 0x0001

// Returns 0 when the class cannot be registered.
ATOM WINAPI RegisterClassA(const WNDCLASSA* windowClass);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
// parameter reaches the window procedure as CREATESTRUCTA::lpCreateParams with WM_NCCREATE and
// WM_CREATE.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI ShowWindow(HWND window, int command);
BOOL WINAPI IsWindow(HWND window);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI GetWindowRect(HWND window, LPRECT rect);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
HWND WINAPI GetForegroundWindow();
// The whole screen's window (the X root window); null without a display.
HWND WINAPI GetDesktopWindow();

// Returns FALSE when no message is waiting; 0 for both firstMessage and lastMessage takes every
// message.
BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT firstMessage, UINT lastMessage, UINT removeOptions);
BOOL WINAPI TranslateMessage(const MSG* message);
LRESULT WINAPI DispatchMessageA(const MSG* message);
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);

// Cursor.
#define IDC_ARROW MAKEINTRESOURCEA(32512)

BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
// Moves a display counter up or down by one and returns it; the cursor shows while the counter is
// zero or more.
int WINAPI ShowCursor(BOOL show);

// Display settings.
#define CDS_UPDATEREGISTRY 0x00000001
#define CDS_TEST 0x00000002
#define CDS_FULLSCREEN 0x00000004

// Success is 0 and every failure is negative, so a result below zero means the mode was not set.
#define DISP_CHANGE_SUCCESSFUL 0
#define DISP_CHANGE_RESTART 1
#define DISP_CHANGE_FAILED (-1)
#define DISP_CHANGE_BADMODE (-2)

// CDS_TEST only checks that the mode could be set; CDS_FULLSCREEN makes the change temporary.
LONG WINAPI ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags);

// Each DC from GetDC is handed back with ReleaseDC on the same window.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);

// Message boxes.
#define MB_OK 0x00000000L
// The low four bits choose the buttons and 0x10 to 0x70 the icon, combined by OR: MB_OKCANCEL |
// MB_ICONWARNING is 0x31.
#define MB_OKCANCEL 0x00000001L
#define MB_ICONERROR 0x00000010L
#define MB_ICONWARNING 0x00000030L
#define MB_ICONINFORMATION 0x00000040L

// MessageBoxA returns the id of the button pressed.
#define IDOK 1
#define IDCANCEL 2

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Dialog boxes built from a dialog template resource (DIALOGEX), run modally.
using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
#define DS_SETFONT 0x00000040L
#define DS_MODALFRAME 0x00000080L
#define DS_CENTER 0x00000800L

// Button control styles; the low four bits are the button's kind.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
// The kind is style & BS_TYPEMASK: BS_AUTOCHECKBOX | WS_TABSTOP is 0x00010003, whose kind is 3.
#define BS_TYPEMASK 0x0000000FL

// Static control styles; the low five bits are the static's kind.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
// SS_BITMAP is several bits, so test (style & SS_TYPEMASK) == SS_BITMAP; style & SS_BITMAP would
// also be true for SS_RIGHT (0x02).
#define SS_BITMAP 0x0000000EL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_SUNKEN 0x00001000L

// Button messages, notifications and check states.
#define BM_GETCHECK 0x00F0
// BM_SETCHECK takes a BST_ state in wParam; BM_GETCHECK returns one.
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
// BN_CLICKED arrives in the high word of WM_COMMAND's wParam, with the control id in the low word.
#define BN_CLICKED 0
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001

// Returns EndDialog's result, or -1 when the dialog cannot be shown (no
// template, no display).
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                               LPARAM initParam);
// result becomes DialogBoxParamA's return value, so -1 would look like a dialog that could not be
// shown.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
HWND WINAPI GetDlgItem(HWND dialog, int id);
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// check is a BST_ state, the same values IsDlgButtonChecked returns.
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);

// System parameters.
#define SPI_SETSCREENSAVERRUNNING 0x0061
// Both names carry the same value, 0x0061.
#define SPI_SCREENSAVERRUNNING SPI_SETSCREENSAVERRUNNING

BOOL WINAPI SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);
