/*
 * Builds the intro's procedural textures on the CPU and writes them as PNG files through a
 * CaptureFolder, so the four files appear together or not at all. The noise tables are built first
 * and the textures after them, into the texture store. Three stored float textures are converted
 * to bytes, and the image's pixels are written as they are. The store is released before the
 * folder is finished or abandoned.
 */
#include "tools/capture/capture_textures.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "intro/intro_resources.h"
#include "intro/intro_textures.h"
#include "intro/noise.h"
#include "intro/texture_store.h"
#include "tools/capture/capture_folder.h"
#include "tools/capture/capture_png.h"

namespace {

constexpr int kRgbaChannels = 4;

std::uint8_t TexelByte(float value) {
    // Each value is clamped to [0, 1] and then rounded to the nearest of 256 levels: 0.5 gives
    // 128, -0.2 gives 0 and 1.3 gives 255.
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return std::uint8_t(std::lround(clamped * 255.0f));
}

bool WriteStoredTexture(const CaptureFolder* folder, int slot, const char* name, std::string* error) {
    const StoredTexture* texture = GetTexture(&textureStore, slot);
    // A missing slot, null texels or a size of zero are all reported as a failed build of that
    // file.
    if (!texture || !texture->texels || texture->size <= 0) {
        *error = std::string("cannot build the texture for ") + name;
        return false;
    }
    // The textures are square, size x size texels. The count is taken in size_t before the four
    // bytes per texel multiply it.
    const std::size_t count = std::size_t(texture->size) * std::size_t(texture->size);
    std::vector<std::uint8_t> bytes(count * kRgbaChannels);
    for (std::size_t i = 0; i < count; ++i) {
        const Texel& texel = texture->texels[i];
        bytes[i * 4 + 0] = TexelByte(texel.r);
        bytes[i * 4 + 1] = TexelByte(texel.g);
        bytes[i * 4 + 2] = TexelByte(texel.b);
        bytes[i * 4 + 3] = TexelByte(texel.a);
    }
    const std::string path = CaptureFolderFile(*folder, name);
    // Texels are stored with the top row first, so the picture is not bottom-up.
    const PngPicture picture = {bytes.data(), texture->size, texture->size, kRgbaChannels, false};
    return WritePngFile(path, picture, error);
}

}  // namespace

bool ExportIntroTextures(const std::string& path, std::string* error) {
    CaptureFolder folder;
    if (!OpenCaptureFolder(path, &folder, error)) return false;
    // The same draws from the generator as at start-up: the noise tables
    // (seeded with 665) first, then the textures in their order.
    BuildNoiseTables();
    IntroResources resources;
    BuildIntroTextures(&resources, false);
    const PngPicture image = {ImagePixels(), kImageSize, kImageSize, kRgbaChannels, false};
    const std::string imagePath = CaptureFolderFile(folder, "image.png");
    // The chain stops at the first failure, which leaves its message in `error`; later files are
    // not written.
    const bool ok = WriteStoredTexture(&folder, resources.domeTexture, "dome.png", error) &&
                    WriteStoredTexture(&folder, resources.environmentTexture, "environment.png", error) &&
                    WriteStoredTexture(&folder, resources.workTexture, "work.png", error) &&
                    WritePngFile(imagePath, image, error);
    // The store is released whether the writes succeeded or not.
    ReleaseTextures(&textureStore);
    if (!ok) {
        AbandonCaptureFolder(&folder);
        return false;
    }
    return FinishCaptureFolder(&folder, error);
}
