/*
 * Checks the morph mesh end to end. CreateMorphMesh sets the starting coefficients.
 * SetCoefficientTarget followed by repeated DeformMorphMesh calls moves one coefficient 0.01 per
 * call towards its target, then clears the target. ShapePower has its own rules for zero, negative
 * and non-finite inputs, which ShapePoint relies on to drop terms. DeformMorphMesh writes every
 * grid corner bit for bit from ShapePoint. ScopedMesh pairs creation with FreeMorphMesh, so each
 * test owns fresh arrays; a bare MorphMesh is used where the arrays must stay absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "intro/mesh.h"

namespace {

constexpr float kAzimuthStep = 0.20943952f;
constexpr float kPolarStep = 0.10471976f;

// Frees the mesh in its destructor even when an assertion ends the test early. Position and Normal
// read three consecutive floats starting at vertex * 3, so vertex must be below kMeshVertices.
struct ScopedMesh {
    MorphMesh mesh;
    ScopedMesh() { EXPECT_TRUE(CreateMorphMesh(&mesh)); }
    ~ScopedMesh() { FreeMorphMesh(&mesh); }
    MeshPoint Position(int vertex) const {
        const float* p = &mesh.positions[vertex * 3];
        return {p[0], p[1], p[2]};
    }
    MeshPoint Normal(int vertex) const {
        const float* n = &mesh.normals[vertex * 3];
        return {n[0], n[1], n[2]};
    }
};

// Exponents past 31 shrink every term (at most 0.8^32) below the cut-off: a
// plain sphere of radius 0.3.
void MakePlainSphere(MorphMesh* mesh) {
    // Only the odd slots are raised. The even slots keep their starting values, which no longer
    // count once every term falls below the cut-off.
    for (int k = 1; k < kMeshCoefficients; k += 2) mesh->coefficients[k] = 40.0f;
}

TEST(MorphMesh, StartsWithItsInitialShape) {
    ScopedMesh m;
    // All targets start at 0, which means no glide is pending; the glide test's loop stops when a
    // target returns to 0.
    const float initial[kMeshCoefficients] = {4, 2, 3, 4, 3, 3, 3, 2};
    for (int k = 0; k < kMeshCoefficients; ++k) {
        EXPECT_EQ(m.mesh.coefficients[k], initial[k]);
        EXPECT_EQ(m.mesh.coefficientTargets[k], 0.0f);
    }
    EXPECT_EQ(m.mesh.baseRadius, 0.3f);
    EXPECT_EQ(m.mesh.termScale, 0.8f);
    EXPECT_FALSE(m.mesh.coefficientsSet);
}

TEST(MorphMesh, ACoefficientGlidesAHundredthPerFrameThenSnaps) {
    ScopedMesh m;
    // The return value is the index passed in. Each DeformMorphMesh call then lowers c0 by 0.01: 4
    // becomes 3.99, then 3.98.
    EXPECT_EQ(SetCoefficientTarget(&m.mesh, 0, 3), 0);
    DeformMorphMesh(&m.mesh);
    EXPECT_EQ(m.mesh.coefficients[0], 3.99f);
    DeformMorphMesh(&m.mesh);
    EXPECT_EQ(m.mesh.coefficients[0], 3.98f);
    int frames = 2;
    float previous = m.mesh.coefficients[0];
    // The loop ends when the target is cleared on arrival; the cap of 200 frames stops a glide
    // that never arrives. Every step except the final snap must be 0.01.
    while (m.mesh.coefficientTargets[0] != 0.0f && frames < 200) {
        DeformMorphMesh(&m.mesh);
        ++frames;
        const float now = m.mesh.coefficients[0];
        if (now != 3.0f) {
            ASSERT_NEAR(previous - now, 0.01f, 1e-5f);
        }
        previous = now;
    }
    EXPECT_EQ(m.mesh.coefficients[0], 3.0f);
    // Rounding leaves 3.1000009 after 90 frames: one more step to 3.09, then the snap.
    EXPECT_EQ(frames, 92);
    // With no target pending, a further frame leaves the value alone.
    DeformMorphMesh(&m.mesh);
    EXPECT_EQ(m.mesh.coefficients[0], 3.0f);
}

TEST(MorphMesh, ATargetEqualToTheValueIsClearedWithoutChange) {
    ScopedMesh m;
    SetCoefficientTarget(&m.mesh, 2, 3);   // c2 is already 3
    SetCoefficientTarget(&m.mesh, 4, 5);   // c4 rises
    // One frame clears c2's target without moving it, while c4 steps from 3 to 3.01 and keeps its
    // target of 5.
    DeformMorphMesh(&m.mesh);
    EXPECT_EQ(m.mesh.coefficients[2], 3.0f);
    EXPECT_EQ(m.mesh.coefficientTargets[2], 0.0f);
    EXPECT_EQ(m.mesh.coefficients[4], 3.01f);
    EXPECT_EQ(m.mesh.coefficientTargets[4], 5.0f);
}

TEST(MorphMesh, TargetsOutsideTheEightCoefficientsAreIgnored) {
    ScopedMesh m;
    // The valid range is 0 to 7. Out-of-range indices still return themselves and leave every
    // target at 0.
    for (int index : {-1, 8, 1000}) EXPECT_EQ(SetCoefficientTarget(&m.mesh, index, 7), index);
    for (float target : m.mesh.coefficientTargets) EXPECT_EQ(target, 0.0f);
}

TEST(ShapePower, HandlesZeroNegativeAndFractionalCases) {
    struct Case {
        double base, exponent, expected;
    };
    // 0^0 gives 0 here, not 1. A whole exponent keeps the sign of a negative base, for example
    // (-0.5)^3 = -0.125. A negative exponent inverts: 0.5^-1 = 2.
    const Case cases[] = {
        {0.0, 0.0, 0.0},     // zero base wins over exponent 0
        {0.0, 2.5, 0.0},
        {0.5, 0.0, 1.0},
        {-0.5, 0.0, 1.0},
        {-0.5, 3.0, -0.125},  // whole exponents take the sign along
        {-0.5, 2.0, 0.25},
        {0.25, 0.5, 0.5},
        {0.5, -1.0, 2.0},
    };
    for (const Case& c : cases) EXPECT_EQ(ShapePower(c.base, c.exponent), c.expected) << c.base << "^" << c.exponent;
    // A negative base with a fractional exponent gives NaN. Huge or infinite exponents on a base
    // below 1 in size give exactly 0. A NaN exponent stays NaN.
    EXPECT_TRUE(std::isnan(ShapePower(-0.5, 2.5)));
    EXPECT_EQ(ShapePower(0.8, 1e9), 0.0);  // huge whole exponents finish at once
    EXPECT_EQ(ShapePower(-0.8, std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_TRUE(std::isnan(ShapePower(0.5, std::numeric_limits<double>::quiet_NaN())));
}

TEST(ShapePoint, ThePolesLieOnTheYAxis) {
    ScopedMesh m;
    for (float azimuth : {0.0f, 1.0f, 4.0f}) {
        const MeshPoint p = ShapePoint(m.mesh, azimuth, 0.0f);
        // At the pole only the cosine term of the polar angle and the azimuth terms count.
        float r = 0.3f;
        // The 0.8^4 term is always added, since 0.4096 is above the 0.001 cut-off. The sine and
        // cosine terms use multiplier 3 with exponents 3 and 2, taken from the initial c4 to c7 =
        // 3, 3, 3, 2. Each is added only if its size passes the cut-off.
        r += static_cast<float>(ShapePower(static_cast<double>(0.8f), 4.0));
        for (int k : {4, 6}) {
            const double base = (k == 4 ? std::sin(static_cast<double>(azimuth * 3.0f))
                                        : std::cos(static_cast<double>(azimuth * 3.0f))) * 0.8f;
            const auto term = static_cast<float>(ShapePower(base, k == 4 ? 3.0 : 2.0));
            if (std::fabs(term) > 0.001) r += term;
        }
        EXPECT_EQ(p.x, 0.0f) << azimuth;
        EXPECT_EQ(p.z, 0.0f) << azimuth;
        // Exact equality: the test repeats the same float steps, so the pole must come out bit for
        // bit.
        EXPECT_EQ(p.y, r) << azimuth;
    }
}

TEST(ShapePoint, NegativeBasesWithFractionalExponentsDropOut) {
    ScopedMesh m;
    m.mesh.coefficients[1] = 2.5f;  // t1's exponent half-way through a glide
    const float polar = 1.0f;       // sin(4) < 0: t1 is not a number
    const float azimuth = 0.5f;
    // If the NaN term were summed, the point would be NaN. Matching the exponent-40 result shows
    // the term contributes nothing at all.
    const MeshPoint p = ShapePoint(m.mesh, azimuth, polar);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    m.mesh.coefficients[1] = 40.0f;  // t1 dropped by size instead
    const MeshPoint q = ShapePoint(m.mesh, azimuth, polar);
    EXPECT_EQ(p.x, q.x);
    EXPECT_EQ(p.y, q.y);
    EXPECT_EQ(p.z, q.z);
}

TEST(DeformMorphMesh, WritesEveryCornerFromShapePointAndNumbersThemInOrder) {
    ScopedMesh m;
    m.mesh.coefficients[3] = 3.37f;  // a non-whole exponent as during a glide
    DeformMorphMesh(&m.mesh);
    // Indices are the identity, so no vertex is shared between cells.
    for (int v = 0; v < kMeshVertices; ++v) ASSERT_EQ(m.mesh.indices[v], static_cast<std::uint32_t>(v));
    for (int i = 0; i < kMeshGrid; ++i) {
        for (int j = 0; j < kMeshGrid; ++j) {
            const float azimuth0 = static_cast<float>(i) * kAzimuthStep;
            const float polar0 = static_cast<float>(j) * kPolarStep;
            const float corners[4][2] = {{azimuth0, polar0},
                                         {azimuth0 + kAzimuthStep, polar0},
                                         {azimuth0 + kAzimuthStep, polar0 + kPolarStep},
                                         {azimuth0, polar0 + kPolarStep}};
            for (int k = 0; k < 4; ++k) {
                // Cell (i, j) owns four consecutive vertices, with corners ordered (a, p), (a +
                // step, p), (a + step, p + step), (a, p + step).
                const int vertex = 4 * (kMeshGrid * i + j) + k;
                const MeshPoint expected = ShapePoint(m.mesh, corners[k][0], corners[k][1]);
                const MeshPoint got = m.Position(vertex);
                // memcmp demands identical bits, so DeformMorphMesh must form corner angles with
                // the same float expressions as this test.
                ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << vertex;
                const MeshPoint n = m.Normal(vertex);
                ASSERT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f) << vertex;
            }
        }
    }
}

TEST(DeformMorphMesh, NormalsOfAPlainSpherePointOutward) {
    ScopedMesh m;
    MakePlainSphere(&m.mesh);
    DeformMorphMesh(&m.mesh);
    for (int v = 0; v < kMeshVertices; ++v) {
        const MeshPoint p = m.Position(v);
        const MeshPoint n = m.Normal(v);
        ASSERT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 0.3f, 1e-6f) << v;
        ASSERT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f) << v;
        // For a sphere of radius 0.3, the dot product divided by 0.3 is the cosine between the
        // normal and the radial direction, so it must exceed 0.99.
        ASSERT_GT((n.x * p.x + n.y * p.y + n.z * p.z) / 0.3f, 0.99f) << v;
    }
}

TEST(DeformMorphMesh, WithoutArraysOnlyTheCoefficientsGlide) {
    // Without CreateMorphMesh the arrays are null and c0 has no starting value, hence it is set by
    // hand. Deform must glide the coefficient without allocating.
    MorphMesh mesh;
    mesh.coefficients[0] = 4.0f;
    SetCoefficientTarget(&mesh, 0, 3);
    DeformMorphMesh(&mesh);
    EXPECT_EQ(mesh.coefficients[0], 3.99f);
    EXPECT_EQ(mesh.positions, nullptr);
}

}  // namespace
