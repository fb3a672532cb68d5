// The start-up's textures, bit for bit: a hash of a texture's texels and the
// values the intro's dome and environment textures must have. If a change
// to the generators is intended, print the new hashes and replace them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "intro/texture_store.h"

constexpr std::uint64_t kDomeTexelHash = 10101986145325837756u;
constexpr std::uint64_t kEnvironmentTexelHash = 9010579719426574329u;  // after the blend
constexpr std::uint64_t kWorkTexelHash = 6083593562711761469u;

inline std::uint64_t TexelHash(const StoredTexture* texture) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the float bytes
    const auto* bytes = reinterpret_cast<const unsigned char*>(texture->texels);
    const std::size_t count = sizeof(Texel) * static_cast<std::size_t>(texture->size) * texture->size;
    for (std::size_t i = 0; i < count; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}
