// Float RGBA textures kept by slot, their generators and their upload to GL.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <cstdint>

struct Texel {
    float r, g, b, a;
};

struct StoredTexture {
    Texel* texels = nullptr;  // size x size, row-major; not cleared on allocation
    std::int32_t size = 0;
    std::int32_t sizeExponent = -1;
    GLuint glName = 0;
    bool hasGlName = false;
};

constexpr int kTextureSlots = 128;

struct TextureStore {
    StoredTexture* slots[kTextureSlots] = {};
    std::uint32_t count = 0;
};

// The process-wide store; its textures are released at process exit.
extern TextureStore textureStore;

// Next free slot with an empty texture, or -1 when the store is full.
int AddTexture(TextureStore* store);
// Null for a slot outside the store.
StoredTexture* GetTexture(const TextureStore* store, int slot);
// Deletes every texture (GL name and texels) and empties the store.
void ReleaseTextures(TextureStore* store);

bool AllocateTexels(StoredTexture* texture, int sizeExponent);
GLuint CreateGlTexture(StoredTexture* texture);
void UploadTexture(StoredTexture* texture);
// Binds to GL_TEXTURE_2D; false (nothing bound) when the texture has no GL name.
bool BindTexture(const StoredTexture* texture);

struct TextureColour {
    float r, g, b, a;
};

void GenerateNoiseTexture(TextureStore* store, int slot, float scale, float contrast, float offset, float gamma);
void GenerateCellTexture(TextureStore* store, int slot, int pointCount, TextureColour colour, bool invert);
bool BlendTextures(TextureStore* store, int destinationSlot, int sourceSlot, float weight, bool upload);

// The 64 x 64 emblem as a GL texture outside the store; returns its name.
GLuint CreateImageTexture();
constexpr int kImageSize = 64;  // texels per side
// The emblem's RGBA bytes (kImageSize x kImageSize x 4), drawn on first use.
const std::uint8_t* ImagePixels();
