// The morphing mesh: a sphere whose radius is a sum of four powered sine and
// cosine terms, rebuilt from its eight shape coefficients every drawn frame.
#pragma once

#include <cstdint>

constexpr int kMeshGrid = 30;                              // quads per side
constexpr int kMeshVertices = kMeshGrid * kMeshGrid * 4;   // quads share no vertices
constexpr int kMeshCoefficients = 8;

struct MorphMesh {
    float* positions = nullptr;       // kMeshVertices x 3
    float* normals = nullptr;         // kMeshVertices x 3
    std::uint32_t* indices = nullptr; // kMeshVertices
    float coefficients[kMeshCoefficients] = {};
    float coefficientTargets[kMeshCoefficients] = {};  // 0: none pending
    float baseRadius = 0.0f;
    float termScale = 0.0f;
    bool coefficientsSet = false;
};

struct MeshPoint {
    float x, y, z;
};

// The intro's one mesh.
extern MorphMesh morphMesh;

// False (and nothing allocated) when the arrays cannot be had.
bool CreateMorphMesh(MorphMesh* mesh);
void FreeMorphMesh(MorphMesh* mesh);
// Glides the coefficients one step, then rewrites all three arrays in place.
void DeformMorphMesh(MorphMesh* mesh);
int SetCoefficientTarget(MorphMesh* mesh, int index, int value);
double ShapePower(double base, double exponent);
MeshPoint ShapePoint(const MorphMesh& mesh, float azimuth, float polar);
