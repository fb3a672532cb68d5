/*
 * Keeps heap-allocated float RGBA textures in a fixed array of slots, handed out in order by
 * AddTexture and looked up by GetTexture. A texture gets its texels from AllocateTexels;
 * CreateGlTexture then gives it a GL name and uploads it, and UploadTexture sends the texels again
 * after they change. ReleaseTextures destroys every slot, and it also runs at process exit through
 * atexit.
 */
#include "texture_store.h"

#include <cstdlib>
#include <new>

TextureStore textureStore;

namespace {

// 2^13 texels per side is 1 GiB of float texels; nothing asks for more.
constexpr int kMaxSizeExponent = 13;

void ReleaseProcessTextures() { ReleaseTextures(&textureStore); }

// Registered during static initialisation, so the store is emptied at process exit; a release
// after IntroShutdown finds a count of 0 and does nothing.
[[maybe_unused]] const bool releaseRegistered = std::atexit(ReleaseProcessTextures) == 0;

void FreeTexels(StoredTexture* texture) {
    delete[] texture->texels;
    texture->texels = nullptr;
    texture->size = 0;
    // Back to the state of a fresh StoredTexture, so a failed reallocation leaves no stale size.
    texture->sizeExponent = -1;
}

void DestroyTexture(StoredTexture* texture) {
    // At process exit the context may already be gone; its names went with it.
    if (texture->hasGlName && wglGetCurrentContext() != nullptr) glDeleteTextures(1, &texture->glName);
    FreeTexels(texture);
    delete texture;
}

}  // namespace

int AddTexture(TextureStore* store) {
    // Slots are handed out in order and are not reused until ReleaseTextures empties the store.
    if (store->count >= kTextureSlots) return -1;
    auto* texture = new (std::nothrow) StoredTexture;
    if (texture == nullptr) return -1;
    const int slot = static_cast<int>(store->count);
    store->slots[slot] = texture;
    ++store->count;
    return slot;
}

StoredTexture* GetTexture(const TextureStore* store, int slot) {
    if (slot < 0 || static_cast<std::uint32_t>(slot) >= store->count) return nullptr;
    return store->slots[slot];
}

void ReleaseTextures(TextureStore* store) {
    for (std::uint32_t slot = 0; slot < store->count; ++slot) {
        DestroyTexture(store->slots[slot]);
        store->slots[slot] = nullptr;
    }
    store->count = 0;
}

// The texels are zero-filled, so a texture uploaded before it is drawn into
// (the capture texture) starts black and transparent.
bool AllocateTexels(StoredTexture* texture, int sizeExponent) {
    if (texture == nullptr) return false;
    FreeTexels(texture);
    // The old texels are freed before the range check, so a bad exponent leaves the texture empty.
    if (sizeExponent < 0 || sizeExponent > kMaxSizeExponent) return false;
    const std::int32_t size = 1 << sizeExponent;
    texture->texels = new (std::nothrow) Texel[static_cast<std::size_t>(size) * static_cast<std::size_t>(size)]();
    if (texture->texels == nullptr) return false;
    texture->size = size;
    texture->sizeExponent = sizeExponent;
    return true;
}

GLuint CreateGlTexture(StoredTexture* texture) {
    if (texture == nullptr) return 0;
    // The name is made once; later calls only upload the texels again.
    if (!texture->hasGlName) {
        glGenTextures(1, &texture->glName);
        texture->hasGlName = true;
    }
    UploadTexture(texture);
    return texture->glName;
}

void UploadTexture(StoredTexture* texture) {
    if (texture == nullptr || texture->texels == nullptr) return;
    // Binds texture name 0 when no GL name has been made yet.
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->size, texture->size, 0, GL_RGBA, GL_FLOAT, texture->texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

bool BindTexture(const StoredTexture* texture) {
    if (texture == nullptr || !texture->hasGlName) return false;
    glBindTexture(GL_TEXTURE_2D, texture->glName);
    return true;
}
