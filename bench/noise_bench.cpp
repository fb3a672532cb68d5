// The start-up's procedural content without GL: the noise tables, the three
// 128 x 128 textures and the blend, and one rebuild of the morphing mesh.
#include <benchmark/benchmark.h>

#include "intro/mesh.h"
#include "intro/noise.h"
#include "intro/random.h"
#include "intro/texture_store.h"

namespace {

// Times the intro's procedural stages one at a time and then all together: the noise tables, a
// cell texture, a noise texture, the full texture set with its blend, and one mesh deformation.
// Each loop passes a result to DoNotOptimize so the work cannot be dropped. The single-stage loops
// reuse one store slot, while BM_IntroTexels builds and releases the whole store on every
// iteration.
constexpr int kIntroExponent = 7;  // 128 x 128
constexpr int kCellPoints = 40;
constexpr TextureColour kDomeColour = {0.1f, 0.5f, 0.8f, 0.7f};
constexpr TextureColour kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// Allocation happens here, outside the single-stage loops, so those loops time generation alone.
int AddAllocated(TextureStore* store) {
    const int slot = AddTexture(store);
    AllocateTexels(GetTexture(store, slot), kIntroExponent);
    return slot;
}

void BM_BuildNoiseTables(benchmark::State& state) {
    for (auto _ : state) {
        BuildNoiseTables();
        // Reading one entry keeps the table build from being optimised away.
        benchmark::DoNotOptimize(NoisePermutation[0]);
    }
}
BENCHMARK(BM_BuildNoiseTables)->Unit(benchmark::kMillisecond);

void BM_CellTexture(benchmark::State& state) {
    TextureStore store;
    const int slot = AddAllocated(&store);
    for (auto _ : state) {
        // Reseeded on every pass, so each iteration starts from the same random sequence.
        Srand(1);
        GenerateCellTexture(&store, slot, kCellPoints, kDomeColour, false);
        benchmark::DoNotOptimize(GetTexture(&store, slot)->texels[0]);
    }
    ReleaseTextures(&store);
}
BENCHMARK(BM_CellTexture)->Unit(benchmark::kMillisecond);

void BM_NoiseTexture(benchmark::State& state) {
    // Built once before the loop, so only the texture is timed.
    BuildNoiseTables();
    TextureStore store;
    const int slot = AddAllocated(&store);
    for (auto _ : state) {
        GenerateNoiseTexture(&store, slot, 4.0f, 0.6f, 0.5f, 2.5f);
        benchmark::DoNotOptimize(GetTexture(&store, slot)->texels[0]);
    }
    ReleaseTextures(&store);
}
BENCHMARK(BM_NoiseTexture)->Unit(benchmark::kMillisecond);

// Everything the start-up computes for its textures, tables included.
void BM_IntroTexels(benchmark::State& state) {
    for (auto _ : state) {
        // The store, tables and allocations sit inside the loop, so their cost counts too.
        TextureStore store;
        BuildNoiseTables();
        const int dome = AddAllocated(&store);
        GenerateCellTexture(&store, dome, kCellPoints, kDomeColour, false);
        const int environment = AddAllocated(&store);
        GenerateCellTexture(&store, environment, kCellPoints, kWhite, true);
        const int work = AddAllocated(&store);
        GenerateNoiseTexture(&store, work, 4.0f, 0.6f, 0.5f, 2.5f);
        BlendTextures(&store, environment, work, 0.5f, false);
        benchmark::DoNotOptimize(GetTexture(&store, environment)->texels[0]);
        ReleaseTextures(&store);
    }
}
BENCHMARK(BM_IntroTexels)->Unit(benchmark::kMillisecond);

void BM_DeformMorphMesh(benchmark::State& state) {
    MorphMesh mesh;
    if (!CreateMorphMesh(&mesh)) {
        state.SkipWithError("no mesh arrays");
        return;
    }
    SetCoefficientTarget(&mesh, 1, 3);  // an exponent gliding through fractions
    for (auto _ : state) {
        DeformMorphMesh(&mesh);
        benchmark::DoNotOptimize(mesh.positions[0]);
    }
    FreeMorphMesh(&mesh);
}
BENCHMARK(BM_DeformMorphMesh)->Unit(benchmark::kMicrosecond);

}  // namespace
