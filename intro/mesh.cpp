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

// ShapePoint splits into a part that depends on the polar angle only and one
// that depends on the azimuth only; a rebuild evaluates each of the grid's
// 120 polar and 120 azimuth angles once and combines them, with the same
// arithmetic as ShapePoint.
struct PolarSample {
    float radius;  // base radius with the two polar terms
    double sine, cosine;
};

struct AzimuthSample {
    float term3, term4;
    double sine, cosine;
};

PolarSample SamplePolar(const MorphMesh& mesh, float polar) {
    const float* c = mesh.coefficients;
    const double a = mesh.termScale;
    float r = mesh.baseRadius;
    r = AddTerm(r, Term(std::sin(static_cast<double>(polar * c[0])) * a, c[1]));
    r = AddTerm(r, Term(std::cos(static_cast<double>(polar * c[2])) * a, c[3]));
    return {r, std::sin(static_cast<double>(polar)), std::cos(static_cast<double>(polar))};
}

AzimuthSample SampleAzimuth(const MorphMesh& mesh, float azimuth) {
    const float* c = mesh.coefficients;
    const double a = mesh.termScale;
    return {Term(std::sin(static_cast<double>(azimuth * c[4])) * a, c[5]),
            Term(std::cos(static_cast<double>(azimuth * c[6])) * a, c[7]), std::sin(static_cast<double>(azimuth)),
            std::cos(static_cast<double>(azimuth))};
}

MeshPoint CombineSamples(const PolarSample& polar, const AzimuthSample& azimuth) {
    const float r = AddTerm(AddTerm(polar.radius, azimuth.term3), azimuth.term4);
    return {static_cast<float>(r * polar.sine * azimuth.cosine), static_cast<float>(r * polar.cosine),
            static_cast<float>(r * polar.sine * azimuth.sine)};
}

// The four angles a quad row or column uses: its first and second corner
// angle and the neighbours' offsets from the first.
enum AngleSlot { kFirst, kSecond, kNear, kFar, kAngleSlots };

struct CornerSlots {
    AngleSlot azimuth, polar, neighbourAzimuth, neighbourPolar;
};

constexpr CornerSlots kQuadCorners[4] = {{kFirst, kFirst, kNear, kNear},
                                         {kSecond, kFirst, kFar, kNear},
                                         {kSecond, kSecond, kFar, kFar},
                                         {kFirst, kSecond, kNear, kFar}};

void AngleSet(float first, float step, float tenth, float stepAndTenth, float* angles) {
    angles[kFirst] = first;
    angles[kSecond] = first + step;
    angles[kNear] = first + tenth;
    angles[kFar] = first + stepAndTenth;
}

void WriteVertex(MorphMesh* mesh, int vertex, MeshPoint position, MeshPoint normal) {
    float* p = &mesh->positions[vertex * 3];
    float* n = &mesh->normals[vertex * 3];
    p[0] = position.x;
    p[1] = position.y;
    p[2] = position.z;
    n[0] = normal.x;
    n[1] = normal.y;
    n[2] = normal.z;
    mesh->indices[vertex] = static_cast<std::uint32_t>(vertex);
}

void RebuildMesh(MorphMesh* mesh) {
    PolarSample polar[kMeshGrid][kAngleSlots];
    AzimuthSample azimuth[kMeshGrid][kAngleSlots];
    for (int g = 0; g < kMeshGrid; ++g) {
        float angles[kAngleSlots];
        AngleSet(static_cast<float>(g) * kPolarStep, kPolarStep, kPolarTenth, kPolarStepAndTenth, angles);
        for (int s = 0; s < kAngleSlots; ++s) polar[g][s] = SamplePolar(*mesh, angles[s]);
        AngleSet(static_cast<float>(g) * kAzimuthStep, kAzimuthStep, kAzimuthTenth, kAzimuthStepAndTenth, angles);
        for (int s = 0; s < kAngleSlots; ++s) azimuth[g][s] = SampleAzimuth(*mesh, angles[s]);
    }
    for (int i = 0; i < kMeshGrid; ++i) {
        for (int j = 0; j < kMeshGrid; ++j) {
            const int quad = kMeshGrid * i + j;
            for (int k = 0; k < 4; ++k) {
                const CornerSlots& c = kQuadCorners[k];
                const MeshPoint p = CombineSamples(polar[j][c.polar], azimuth[i][c.azimuth]);
                const MeshPoint q = CombineSamples(polar[j][c.neighbourPolar], azimuth[i][c.azimuth]);
                const MeshPoint r = CombineSamples(polar[j][c.polar], azimuth[i][c.neighbourAzimuth]);
                WriteVertex(mesh, 4 * quad + k, p, UnitNormal(p, q, r));
            }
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
    return CombineSamples(SamplePolar(mesh, polar), SampleAzimuth(mesh, azimuth));
}
