#include "mesh.h"

#include <cmath>
#include <new>

MorphMesh morphMesh;

namespace {

constexpr float kInitialCoefficients[kMeshCoefficients] = {4, 2, 3, 4, 3, 3, 3, 2};
constexpr float kBaseRadius = 0.3f;
constexpr float kTermScale = 0.8f;
// Angle steps in radians, taken in single precision on purpose: 2 pi / 30 and
// pi / 30, their tenths for the normals' neighbours, and 1.1 steps for the
// neighbours of a quad's far corners measured from its first corner.
constexpr float kAzimuthStep = 0.20943952f;
constexpr float kPolarStep = 0.10471976f;
constexpr float kAzimuthTenth = 0.02094395f;
constexpr float kPolarTenth = 0.010471975f;
constexpr float kAzimuthStepAndTenth = 0.23038347f;
constexpr float kPolarStepAndTenth = 0.115191735f;
constexpr double kGlideStep = 0.01;   // coefficient units per frame
constexpr double kSnapDistance = 0.1; // closer than this, a coefficient snaps to its target
constexpr double kSmallestTerm = 0.001;
// Whole exponents up to this are repeated products; beyond, the power
// function (the bases never exceed 0.8, so both underflow alike).
constexpr double kLargestRepeatedExponent = 1024.0;

void GlideCoefficient(float* value, float* target) {
    const float t = *target;
    const float v = *value;
    if (t == v || t == 0.0f) {
        *target = 0.0f;
        return;
    }
    const float d = t - v;
    if (std::fabs(static_cast<double>(d)) > kSnapDistance) {
        *value = static_cast<float>(d > 0.0f ? v + kGlideStep : v - kGlideStep);
    } else {
        *value = t;
        *target = 0.0f;
    }
}

float Term(double base, float exponent) { return static_cast<float>(ShapePower(base, exponent)); }

// Not-a-number fails the comparison and is left out too.
float AddTerm(float radius, float term) {
    return std::fabs(static_cast<double>(term)) > kSmallestTerm ? radius + term : radius;
}

MeshPoint Subtract(MeshPoint a, MeshPoint b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

MeshPoint Cross(MeshPoint a, MeshPoint b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(MeshPoint v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Where the neighbours collapse (a plain shape's pole) the direction from the
// centre stands in for the vanished cross product.
MeshPoint UnitNormal(MeshPoint point, MeshPoint polarNeighbour, MeshPoint azimuthNeighbour) {
    MeshPoint n = Cross(Subtract(azimuthNeighbour, polarNeighbour), Subtract(polarNeighbour, point));
    float length = Length(n);
    if (!(length > 0.0f)) {
        n = point;
        length = Length(n);
        if (!(length > 0.0f)) return {0.0f, 1.0f, 0.0f};
    }
    return {n.x / length, n.y / length, n.z / length};
}

struct Corner {
    float azimuth, polar;                     // the corner itself
    float neighbourAzimuth, neighbourPolar;   // its neighbours' offset angles
};

void WriteVertex(MorphMesh* mesh, int vertex, const Corner& corner) {
    const MeshPoint p = ShapePoint(*mesh, corner.azimuth, corner.polar);
    const MeshPoint q = ShapePoint(*mesh, corner.azimuth, corner.neighbourPolar);
    const MeshPoint r = ShapePoint(*mesh, corner.neighbourAzimuth, corner.polar);
    const MeshPoint n = UnitNormal(p, q, r);
    float* position = &mesh->positions[vertex * 3];
    float* normal = &mesh->normals[vertex * 3];
    position[0] = p.x;
    position[1] = p.y;
    position[2] = p.z;
    normal[0] = n.x;
    normal[1] = n.y;
    normal[2] = n.z;
    mesh->indices[vertex] = static_cast<std::uint32_t>(vertex);
}

void RebuildMesh(MorphMesh* mesh) {
    for (int i = 0; i < kMeshGrid; ++i) {
        for (int j = 0; j < kMeshGrid; ++j) {
            const float azimuth0 = static_cast<float>(i) * kAzimuthStep;
            const float azimuth1 = azimuth0 + kAzimuthStep;
            const float polar0 = static_cast<float>(j) * kPolarStep;
            const float polar1 = polar0 + kPolarStep;
            const float nearAzimuth = azimuth0 + kAzimuthTenth;
            const float farAzimuth = azimuth0 + kAzimuthStepAndTenth;
            const float nearPolar = polar0 + kPolarTenth;
            const float farPolar = polar0 + kPolarStepAndTenth;
            const Corner corners[4] = {{azimuth0, polar0, nearAzimuth, nearPolar},
                                       {azimuth1, polar0, farAzimuth, nearPolar},
                                       {azimuth1, polar1, farAzimuth, farPolar},
                                       {azimuth0, polar1, nearAzimuth, farPolar}};
            const int quad = kMeshGrid * i + j;
            for (int k = 0; k < 4; ++k) WriteVertex(mesh, 4 * quad + k, corners[k]);
        }
    }
}

}  // namespace

bool CreateMorphMesh(MorphMesh* mesh) {
    FreeMorphMesh(mesh);
    for (int k = 0; k < kMeshCoefficients; ++k) {
        mesh->coefficientTargets[k] = 0.0f;
        mesh->coefficients[k] = kInitialCoefficients[k];
    }
    mesh->baseRadius = kBaseRadius;
    mesh->termScale = kTermScale;
    mesh->coefficientsSet = false;
    mesh->positions = new (std::nothrow) float[kMeshVertices * 3];
    mesh->normals = new (std::nothrow) float[kMeshVertices * 3];
    mesh->indices = new (std::nothrow) std::uint32_t[kMeshVertices];
    if (mesh->positions == nullptr || mesh->normals == nullptr || mesh->indices == nullptr) {
        FreeMorphMesh(mesh);
        return false;
    }
    return true;
}

void FreeMorphMesh(MorphMesh* mesh) {
    delete[] mesh->positions;
    delete[] mesh->normals;
    delete[] mesh->indices;
    mesh->positions = nullptr;
    mesh->normals = nullptr;
    mesh->indices = nullptr;
}

void DeformMorphMesh(MorphMesh* mesh) {
    for (int k = 0; k < kMeshCoefficients; ++k) GlideCoefficient(&mesh->coefficients[k], &mesh->coefficientTargets[k]);
    if (mesh->positions == nullptr) return;
    RebuildMesh(mesh);
}

int SetCoefficientTarget(MorphMesh* mesh, int index, int value) {
    if (index < 0 || index >= kMeshCoefficients) return index;
    mesh->coefficientTargets[index] = static_cast<float>(value);
    return index;
}

double ShapePower(double base, double exponent) {
    if (base == 0.0) return 0.0;
    if (exponent >= 0.0 && exponent <= kLargestRepeatedExponent && exponent == std::floor(exponent)) {
        double product = 1.0;
        for (int i = 0; i < static_cast<int>(exponent); ++i) product *= base;
        return product;
    }
    return std::pow(base, exponent);
}

MeshPoint ShapePoint(const MorphMesh& mesh, float azimuth, float polar) {
    const float* c = mesh.coefficients;
    const double a = mesh.termScale;
    float r = mesh.baseRadius;
    r = AddTerm(r, Term(std::sin(static_cast<double>(polar * c[0])) * a, c[1]));
    r = AddTerm(r, Term(std::cos(static_cast<double>(polar * c[2])) * a, c[3]));
    r = AddTerm(r, Term(std::sin(static_cast<double>(azimuth * c[4])) * a, c[5]));
    r = AddTerm(r, Term(std::cos(static_cast<double>(azimuth * c[6])) * a, c[7]));
    const double sinPolar = std::sin(static_cast<double>(polar));
    const double cosPolar = std::cos(static_cast<double>(polar));
    const double sinAzimuth = std::sin(static_cast<double>(azimuth));
    const double cosAzimuth = std::cos(static_cast<double>(azimuth));
    return {static_cast<float>(r * sinPolar * cosAzimuth), static_cast<float>(r * cosPolar),
            static_cast<float>(r * sinPolar * sinAzimuth)};
}
