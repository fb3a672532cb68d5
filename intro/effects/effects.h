// The scene effects the sequencer combines. Each sets the GL state it needs
// at its start and leaves it as it is: the order of the calls is part of the
// picture.
#pragma once

#include "intro/outline_font.h"

struct StoredTexture;

// Letter-wave text: a line whose letters swell in and shrink away in turn.
void DrawInfoLine(float t, float t0, float t1, float t2, float t3, float x, float y, float size, const char* text);
void DrawLetterWave(const OutlineFont* font, int copies, float t, float t0, float t1, float t2, float t3, float x,
                    float y, float size, float stretchY, float spacing, float angle, const char* format, ...);
void DrawWaveLetter(const OutlineFont* font, char character, float scaleX, float scaleY, float angle, float spacing);

// Title lines.
void DrawTitles(int sceneNumber);
void DrawTitleText(float x, float y, float scaleX, float scaleY, const char* text);
void PrintOutline(const OutlineFont* font, const char* format, ...);

// Ripple grid.
struct RippleGridParams {
    const StoredTexture* texture;  // null: keep what is bound
    float scaleX, scaleY;
    int rebuild;
    float frequency;
    float damping;
    float r, g, b, a;
    float offsetX, offsetY, offsetZ;
};
struct RippleTexCoordPair {
    float s, t;
};
void DrawRippleGrid(RippleGridParams params);
RippleTexCoordPair RippleTexCoord(int column, int row, float frequency, float damping);

// Inside box, wire dome, frame lines.
void DrawInsideBox(float halfSize);
void DrawWireDome(const float (&rotation)[3], const float (&colour)[4]);
void DrawFrameLines();

// Sphere chains.
void DrawSphereChains(float t, float alpha);

// Knot tube.
void DrawKnot(float thickness, float ringRadius);
void DrawKnotTube();

// Deformed mesh.
void DrawDeformedMesh(float t, int trigger, float blendSwitch, int spare);
void DrawMeshArrays();

// State that lives across frames, advanced as a drawn frame would advance it,
// so a capture that starts late shows what a capture from the start shows.
// Letters a DrawLetterWave call with these arguments draws over all copies;
// each drawn letter takes two Rand() draws.
int CountWaveLetters(int copies, float t, float t0, float t1, float t2, float t3, int length);
// The first two steps of DrawDeformedMesh: request the targets once, glide and rebuild.
void UpdateDeformedMesh(int trigger);
