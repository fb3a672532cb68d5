/*
 * Reads an icon group resource from the process's own module. Its directory gives a count and, for
 * each entry, the id of an RT_ICON resource, and each of those is decoded by DecodeIconImage.
 * LoadIconA copies the widest decoded image into a process-lifetime list and hands out that copy's
 * address as the HICON. LargestIconImage maps a handle back by searching that list.
 */
#include "gdi/icon_resources.h"

#include <memory>
#include <string>

namespace {

constexpr std::size_t kIconDirectoryBytes = 6;
constexpr std::size_t kIconDirectoryEntryBytes = 14;

// A null module handle means the running program's own resources. The result is false when the
// resource is missing or locking it yields no data.
bool ResourceBytes(LPCSTR name, LPCSTR type, const BYTE** data, std::size_t* size) {
    HRSRC found = FindResourceA(nullptr, name, type);
    if (found == nullptr) return false;
    *data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    *size = SizeofResource(nullptr, found);
    return *data != nullptr;
}

// Icons live for the whole process, as loaded icons of a module do.
std::vector<std::unique_ptr<RgbaImage>> loadedIcons;

}  // namespace

std::vector<RgbaImage> LoadIconGroupImages(LPCSTR name) {
    std::vector<RgbaImage> images;
    const BYTE* group = nullptr;
    std::size_t groupSize = 0;
    if (!ResourceBytes(name, RT_GROUP_ICON, &group, &groupSize) || groupSize < kIconDirectoryBytes) return images;
    // The count is little-endian in bytes 4 and 5. A count larger than the group's bytes can hold
    // is cut short by the bound check in the loop.
    const std::size_t count = group[4] | (group[5] << 8);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kIconDirectoryBytes + i * kIconDirectoryEntryBytes;
        if (entry + kIconDirectoryEntryBytes > groupSize) break;
        // The resource id is little-endian in the entry's last two bytes.
        const WORD id = static_cast<WORD>(group[entry + 12] | (group[entry + 13] << 8));
        const BYTE* data = nullptr;
        std::size_t size = 0;
        RgbaImage image;
        std::string reason;
        // An image that is missing or fails to decode is skipped, so the result may hold fewer
        // images than the count.
        if (ResourceBytes(MAKEINTRESOURCEA(id), RT_ICON, &data, &size) &&
            DecodeIconImage(data, size, &image, &reason)) {
            images.push_back(std::move(image));
        }
    }
    return images;
}

HICON WINAPI LoadIconA(HINSTANCE /*instance*/, LPCSTR name) {
    std::vector<RgbaImage> images = LoadIconGroupImages(name);
    const RgbaImage* largest = nullptr;
    for (const RgbaImage& image : images) {
        // Only width is compared, and the first image of the greatest width wins ties.
        if (largest == nullptr || image.width > largest->width) largest = &image;
    }
    if (largest == nullptr) return nullptr;
    loadedIcons.push_back(std::make_unique<RgbaImage>(*largest));
    return reinterpret_cast<HICON>(loadedIcons.back().get());
}

const RgbaImage* LargestIconImage(HICON icon) {
    for (const auto& image : loadedIcons) {
        if (reinterpret_cast<HICON>(image.get()) == icon) return image.get();
    }
    return nullptr;
}
