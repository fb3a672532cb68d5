// Font objects: CreateFontA, SelectObject and DeleteObject for fonts, the
// only GDI objects the program makes.
#include "gdi/font_objects.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr std::size_t kMaxFaceNameChars = 31;  // LOGFONT keeps 32 bytes with the terminator
constexpr int kMaxWeight = 1000;

// The object's address is its HFONT. Handles are recognised by comparing against the owned
// pointers, so an unknown handle is never dereferenced.
struct FontObject {
    FontRequest request;
};

// One entry per DC. It keeps its own copy of the request, so SelectedFontRequest still answers
// after the font is deleted.
struct DcSelection {
    HDC dc;
    HGDIOBJ font;  // what SelectObject hands back, possibly deleted since
    FontRequest request;
};

// Guards both vectors below; every exported function takes it before touching them.
std::mutex fontMutex;
std::vector<std::unique_ptr<FontObject>> fonts;
std::vector<DcSelection> selections;

FontObject* FindFont(HGDIOBJ handle) {
    for (auto& font : fonts) {
        if (font.get() == handle) {
            return font.get();
        }
    }
    return nullptr;
}

// GetDC gives each window one fixed DC: the window's handle with the screen
// DC's bits added.
bool IsDeviceContext(HDC dc) {
    // A DC must contain all the screen DC's bits. Stripping them yields a window handle, and the
    // value counts as a DC only if GetDC of that window returns it again.
    auto screen = reinterpret_cast<std::uintptr_t>(GetDC(nullptr));
    auto value = reinterpret_cast<std::uintptr_t>(dc);
    if (dc == nullptr || (value & screen) != screen) {
        return false;
    }
    return GetDC(reinterpret_cast<HWND>(value & ~screen)) == dc;
}

// The DCs of destroyed windows drop what they had selected.
void ForgetDeadDeviceContexts() {
    // Run on each SelectObject, so entries for destroyed windows do not pile up.
    std::erase_if(selections, [](const DcSelection& selection) { return !IsDeviceContext(selection.dc); });
}

}  // namespace

HFONT WINAPI CreateFontA(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight,
                         DWORD italic, DWORD /*underline*/, DWORD /*strikeOut*/, DWORD /*charSet*/,
                         DWORD /*outPrecision*/, DWORD /*clipPrecision*/, DWORD /*quality*/,
                         DWORD /*pitchAndFamily*/, LPCSTR faceName) {
    // Weights run from 0 (FW_DONTCARE) to 1000.
    if (weight < 0 || weight > kMaxWeight) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto font = std::make_unique<FontObject>();
    if (faceName != nullptr) {
        // Long names are cut to 31 characters, as a LOGFONT would hold them.
        font->request.faceName.assign(faceName, strnlen(faceName, kMaxFaceNameChars));
    }
    font->request.height = height;
    font->request.weight = weight;
    font->request.italic = italic != 0;
    std::lock_guard lock(fontMutex);
    fonts.push_back(std::move(font));
    // The unique_ptr keeps the object at a fixed address while the vector grows, so the handle
    // stays valid until DeleteObject.
    return reinterpret_cast<HFONT>(fonts.back().get());
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
    std::lock_guard lock(fontMutex);
    FontObject* font = FindFont(object);
    if (font == nullptr || !IsDeviceContext(dc)) {
        return nullptr;
    }
    ForgetDeadDeviceContexts();
    auto selection = std::find_if(selections.begin(), selections.end(),
                                  [dc](const DcSelection& entry) { return entry.dc == dc; });
    // A DC's first selection has no earlier font recorded, so null is returned.
    if (selection == selections.end()) {
        selections.push_back({dc, object, font->request});
        return nullptr;
    }
    // The earlier handle is returned so the caller can select it back.
    HGDIOBJ previous = selection->font;
    selection->font = object;
    selection->request = font->request;
    return previous;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    std::lock_guard lock(fontMutex);
    FontObject* font = FindFont(object);
    if (font == nullptr) {
        return FALSE;
    }
    // Selections that name this handle keep their copied request.
    std::erase_if(fonts, [font](const std::unique_ptr<FontObject>& entry) { return entry.get() == font; });
    return TRUE;
}

bool SelectedFontRequest(HDC dc, FontRequest* request) {
    std::lock_guard lock(fontMutex);
    if (!IsDeviceContext(dc)) {
        return false;
    }
    // A live DC that never had a font selected yields false.
    for (const DcSelection& selection : selections) {
        if (selection.dc == dc) {
            *request = selection.request;
            return true;
        }
    }
    return false;
}
