// The generators that fill stored textures: value noise, the wrapping cell
// pattern, and the blend of one texture into another.
#include <cmath>
#include <cstdint>
#include <new>

#include "noise.h"
#include "random.h"
#include "texture_store.h"

namespace {

// Single-precision 1/32767: scales a Rand() result to 0..1.
constexpr float kInverseRandMax = 3.0518509e-05f;

struct CellPoint {
    float x, y;
};

// The texture of a slot when it has texels to write, else null.
StoredTexture* WritableTexture(TextureStore* store, int slot) {
    StoredTexture* texture = GetTexture(store, slot);
    if (texture == nullptr || texture->texels == nullptr) return nullptr;
    return texture;
}

float Clamp01(float value) {
    if (value < 0.0f) return 0.0f;
    if (value > 1.0f) return 1.0f;
    return value;
}

float GammaPower(float base, float exponent) {
    if (base == 0.0f) return 0.0f;
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

// Distance along one axis, folded so that the pattern wraps at the edges.
std::int32_t WrappedDistance(std::int32_t position, float point, std::int32_t size) {
    const auto distance = static_cast<std::int32_t>(std::fabs(static_cast<float>(position) - point));
    return distance > size / 2 ? size - distance : distance;
}

CellPoint RandomCellPoint(std::int32_t size) {
    CellPoint point;
    point.x = std::fabs(static_cast<float>(Rand()) * kInverseRandMax * static_cast<float>(size));
    point.y = std::fabs(static_cast<float>(Rand()) * kInverseRandMax * static_cast<float>(size));
    return point;
}

// Distance from texel (x, y) to the nearest point. The minimum is taken over
// squared whole distances and rooted once: the root is monotonic, so the
// result is the same as the minimum of the roots.
float NearestPointDistance(const CellPoint* points, const std::int32_t* rowDistancesSquared, int count,
                           std::int32_t x, std::int32_t size) {
    std::int32_t nearest = INT32_MAX;
    for (int j = 0; j < count; ++j) {
        const std::int32_t dx = WrappedDistance(x, points[j].x, size);
        const std::int32_t squared = dx * dx + rowDistancesSquared[j];
        if (squared < nearest) nearest = squared;
    }
    return std::sqrt(static_cast<float>(nearest));
}

// Writes each texel's distance into its red component; returns false when
// the scratch space for the points cannot be had.
bool FillDistanceField(StoredTexture* texture, int pointCount, float* minimum, float* maximum) {
    const std::int32_t size = texture->size;
    const float noPointDistance = static_cast<float>(size) * static_cast<float>(size) * static_cast<float>(size);
    const int count = pointCount > 0 ? pointCount : 0;
    auto* points = new (std::nothrow) CellPoint[count > 0 ? count : 1];
    auto* rowDistancesSquared = new (std::nothrow) std::int32_t[count > 0 ? count : 1];
    if (points == nullptr || rowDistancesSquared == nullptr) {
        delete[] points;
        delete[] rowDistancesSquared;
        return false;
    }
    for (int j = 0; j < count; ++j) points[j] = RandomCellPoint(size);

    *minimum = noPointDistance;
    *maximum = 0.0f;
    for (std::int32_t y = 0; y < size; ++y) {
        for (int j = 0; j < count; ++j) {
            const std::int32_t dy = WrappedDistance(y, points[j].y, size);
            rowDistancesSquared[j] = dy * dy;
        }
        for (std::int32_t x = 0; x < size; ++x) {
            const float distance =
                count > 0 ? NearestPointDistance(points, rowDistancesSquared, count, x, size) : noPointDistance;
            texture->texels[y * size + x].r = distance;
            if (distance < *minimum) *minimum = distance;
            if (distance > *maximum) *maximum = distance;
        }
    }
    delete[] points;
    delete[] rowDistancesSquared;
    return true;
}

}  // namespace

void GenerateNoiseTexture(TextureStore* store, int slot, float scale, float contrast, float offset, float gamma) {
    StoredTexture* texture = WritableTexture(store, slot);
    if (texture == nullptr) return;
    const std::int32_t size = texture->size;
    const float step = scale / static_cast<float>(size);
    const float inverseGamma = 1.0f / gamma;
    for (std::int32_t y = 0; y < size; ++y) {
        for (std::int32_t x = 0; x < size; ++x) {
            const float noise = ValueNoise(static_cast<float>(y) * step, static_cast<float>(x) * step);
            const float value = Clamp01(noise * contrast + offset);
            texture->texels[y * size + x] = {GammaPower(value, inverseGamma), value, GammaPower(value, gamma), 1.0f};
        }
    }
}

void GenerateCellTexture(TextureStore* store, int slot, int pointCount, TextureColour colour, bool invert) {
    StoredTexture* texture = WritableTexture(store, slot);
    if (texture == nullptr) return;
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (!FillDistanceField(texture, pointCount, &minimum, &maximum)) return;
    const float range = maximum - minimum;
    const std::int32_t texelCount = texture->size * texture->size;
    for (std::int32_t i = 0; i < texelCount; ++i) {
        Texel& texel = texture->texels[i];
        // A flat field (no points, or one texel) has no range to spread over.
        float q = range > 0.0f ? (texel.r - minimum) / range : 0.0f;
        if (invert) q = 1.0f - q;
        texel = {Clamp01(colour.r * q), Clamp01(colour.g * q), Clamp01(colour.b * q), Clamp01(colour.a * q)};
    }
}

bool BlendTextures(TextureStore* store, int destinationSlot, int sourceSlot, float weight, bool upload) {
    StoredTexture* destination = WritableTexture(store, destinationSlot);
    const StoredTexture* source = WritableTexture(store, sourceSlot);
    if (destination == nullptr || source == nullptr || destination->size != source->size) return false;
    const std::int32_t texelCount = destination->size * destination->size;
    for (std::int32_t i = 0; i < texelCount; ++i) {
        Texel& to = destination->texels[i];
        const Texel& from = source->texels[i];
        if (weight == 1.0f) {
            to = from;
        } else if (weight == 0.5f) {
            to = {(to.r + from.r) / 2.0f, (to.g + from.g) / 2.0f, (to.b + from.b) / 2.0f, (to.a + from.a) / 2.0f};
        } else {
            const float kept = 1.0f - weight;
            to = {to.r * kept + from.r * weight, to.g * kept + from.g * weight, to.b * kept + from.b * weight,
                  to.a * kept + from.a * weight};
        }
    }
    if (upload) UploadTexture(destination);
    return true;
}
