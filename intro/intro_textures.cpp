/*
 * Builds the intro's four texture slots in a fixed order: two cell textures for the dome and the
 * environment, a noise texture in a work slot that is blended into the environment, and an empty
 * capture texture. Each slot is added and given texels before anything is generated into it. GL
 * textures are made only when withGl is set, so a texel-only run takes the same random draws in
 * the same order.
 */
#include "intro_textures.h"

#include "texture_store.h"

namespace {

constexpr int kCellTextureExponent = 7;     // 128 x 128
constexpr int kCaptureTextureExponent = 8;  // 256 x 256 until the first capture redefines it
constexpr int kCellPoints = 40;
constexpr TextureColour kDomeColour = {0.1f, 0.5f, 0.8f, 0.7f};
constexpr TextureColour kEnvironmentColour = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kNoiseScale = 4.0f;
constexpr float kNoiseContrast = 0.6f;
constexpr float kNoiseOffset = 0.5f;
constexpr float kNoiseGamma = 2.5f;
constexpr float kEnvironmentBlend = 0.5f;

// Adds a slot and allocates texels 2^sizeExponent per side, e.g. 7 gives 128 x 128. If the store
// hands back no texture, the slot number is still returned, just without texels.
int AddAllocatedTexture(int sizeExponent) {
    const int slot = AddTexture(&textureStore);
    StoredTexture* texture = GetTexture(&textureStore, slot);
    if (texture != nullptr) AllocateTexels(texture, sizeExponent);
    return slot;
}

void MakeGlTexture(int slot, bool withGl) {
    StoredTexture* texture = GetTexture(&textureStore, slot);
    if (withGl && texture != nullptr) CreateGlTexture(texture);
}

}  // namespace

void BuildIntroTextures(IntroResources* resources, bool withGl) {
    resources->domeTexture = AddAllocatedTexture(kCellTextureExponent);
    GenerateCellTexture(&textureStore, resources->domeTexture, kCellPoints, kDomeColour, false);
    MakeGlTexture(resources->domeTexture, withGl);

    resources->environmentTexture = AddAllocatedTexture(kCellTextureExponent);
    GenerateCellTexture(&textureStore, resources->environmentTexture, kCellPoints, kEnvironmentColour, true);
    MakeGlTexture(resources->environmentTexture, withGl);

    // The work slot only feeds the blend; it is never drawn.
    resources->workTexture = AddAllocatedTexture(kCellTextureExponent);
    GenerateNoiseTexture(&textureStore, resources->workTexture, kNoiseScale, kNoiseContrast, kNoiseOffset,
                         kNoiseGamma);
    BlendTextures(&textureStore, resources->environmentTexture, resources->workTexture, kEnvironmentBlend, withGl);

    // No generator runs on this slot, so it takes no random draws. The mesh scene copies its
    // rendered square into it every frame.
    resources->captureTexture = AddAllocatedTexture(kCaptureTextureExponent);
    MakeGlTexture(resources->captureTexture, withGl);
}
