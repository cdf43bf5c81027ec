// The view's parameters and its perspective normalisation into the canonical view volume.
#include "render/device/View.h"

#include <gtest/gtest.h>

namespace {

// The point goes through as a column, so the matrix's last column translates it. The result is
// returned with no division by depth, which is why the checks below expect volume edges where x or
// y equals z or -z, not at 1 or -1.
CTvx_Vector apply(const CTvx_Matrix& m, float x, float y, float z) {
    const CTvx_MonoMatrix r = m * CTvx_MonoMatrix(CTvx_Vector(x, y, z));
    return CTvx_Vector(r.x, r.y, r.z);
}

void expect_near(const CTvx_Vector& got, float x, float y, float z) {
    EXPECT_NEAR(got.x, x, 1e-6f);
    EXPECT_NEAR(got.y, y, 1e-6f);
    EXPECT_NEAR(got.z, z, 1e-6f);
}

TEST(View, DefaultsDescribeAUnitWindowAtDistanceOne) {
    CTvx_View v;
    EXPECT_FLOAT_EQ(v.GetNearClipPlane(), 0.15f);
    EXPECT_FLOAT_EQ(v.GetFarClipPlane(), 50.0f);
    EXPECT_FLOAT_EQ(v.GetWidth(), 1.0f);
    EXPECT_FLOAT_EQ(v.GetHeight(), 0.75f);
    EXPECT_FLOAT_EQ(v.GetUmin(), -0.5f);
    EXPECT_FLOAT_EQ(v.GetVmin(), -0.375f);
    EXPECT_FLOAT_EQ(v.GetPlaneDistance(), 1.0f);
    EXPECT_EQ(v.GetViewPlaneNormal().z, 1.0f);
    EXPECT_EQ(v.GetViewUpVector().y, 1.0f);
}

// Both clip distances count back from the projection reference point, so moving that point from 1
// to 2 leaves 0.15 and 50 unchanged while the planes themselves shift by 1.
TEST(View, PlaneDistanceMovesTheClippingPlanesAlong) {
    CTvx_View v;
    v.SetPlaneDistance(2.0f);
    EXPECT_FLOAT_EQ(v.GetPlaneDistance(), 2.0f);
    EXPECT_FLOAT_EQ(v.GetNearClipPlane(), 0.15f);  // front plane now at 1.85
    EXPECT_FLOAT_EQ(v.GetFarClipPlane(), 50.0f);
    EXPECT_FLOAT_EQ(v.GetProjectionReferencePoint().z - v.GetNearClipPlane(), 1.85f);

    v.SetNearClipPlane(0.5f);
    EXPECT_FLOAT_EQ(v.GetNearClipPlane(), 0.5f);
    v.SetFarClipPlane(10.0f);
    EXPECT_FLOAT_EQ(v.GetFarClipPlane(), 10.0f);
}

TEST(View, WindowSetters) {
    CTvx_View v;
    v.SetPlaneSize(2.0f, 1.0f);
    float a, b;
    v.GetUminUmax(a, b);
    EXPECT_EQ(a, -1.0f);
    EXPECT_EQ(b, 1.0f);
    v.GetVminVmax(a, b);
    EXPECT_EQ(a, -0.5f);
    EXPECT_EQ(b, 0.5f);
    v.SetUminUmax(0.25f, 1.0f);
    EXPECT_FLOAT_EQ(v.GetWidth(), 0.75f);
    v.SetVminVmax(-0.25f, 0.0f);
    EXPECT_FLOAT_EQ(v.GetHeight(), 0.25f);
    // Setting a width centres the window on zero again: the range 0.25 to 1 had its middle at
    // 0.625, and keeping that would give -0.875 here, not -1.5.
    v.SetWidth(3.0f);
    EXPECT_EQ(v.GetUmin(), -1.5f);
}

TEST(View, DefaultMatrixMapsTheFrustumOntoTheCanonicalVolume) {
    CTvx_View v;
    const CTvx_Matrix n = v.CreateMatrix();
    // S = diag(0.04, 0.0533.., 0.02) after T(-PRP): z' = 0.02 * (z - 1).
    EXPECT_NEAR(n(0, 0), 0.04f, 1e-7f);
    // Each side scale is 2 / (window size * far distance): 2 / (1 * 50) = 0.04 across and 2 /
    // (0.75 * 50) = 0.0533 up. Depth scales by 1 / 50.
    EXPECT_NEAR(n(1, 1), 0.04f / 0.75f, 1e-7f);
    EXPECT_NEAR(n(2, 2), 0.02f, 1e-7f);
    EXPECT_NEAR(n(2, 3), -0.02f, 1e-7f);
    EXPECT_EQ(n(0, 3), 0.0f);
    EXPECT_EQ(n(3, 3), 1.0f);
    expect_near(apply(n, 0, 0, 0.85f), 0, 0, -0.003f);   // near plane: -near/far
    expect_near(apply(n, 0, 0, -49.0f), 0, 0, -1.0f);    // far plane
    expect_near(apply(n, 0.5f, 0.375f, 0), 0.02f, 0.02f, -0.02f);  // window corner: x = y = -z
    expect_near(apply(n, -0.5f, -0.375f, 0), -0.02f, -0.02f, -0.02f);
}

TEST(View, ReferencePointAndNormalPlaceTheCamera) {
    CTvx_View v;
    v.SetViewReferencePoint(CTvx_Vector(1, 2, 3));
    v.SetViewPlaneNormal(CTvx_Vector(2, 0, 0));  // normalised inside
    v.SetViewUpVector(CTvx_Vector(0, 1, 0));
    const CTvx_Matrix n = v.CreateMatrix();
    // u = up x n = (0, 0, -1), v = n x u = (0, 1, 0): a world point P has view coordinates
    // (3 - Pz, Py - 2, Px - 1).
    expect_near(apply(n, 1.85f, 2, 3), 0, 0, -0.003f);
    // In view coordinates this is (3 - 2.5, 2.375 - 2, 1 - 1) = (0.5, 0.375, 0), the default
    // window's upper corner, so it must land where that corner does with the default camera.
    expect_near(apply(n, 1, 2.375f, 2.5f), 0.02f, 0.02f, -0.02f);
    expect_near(apply(n, -48, 2, 3), 0, 0, -1.0f);
}

TEST(View, OffCentreWindowShearsItsCentreOntoTheAxis) {
    CTvx_View v;
    v.SetUminUmax(0.0f, 1.0f);  // shx = 0.5
    v.SetVminVmax(0.0f, 0.5f);  // shy = 0.25
    const CTvx_Matrix n = v.CreateMatrix();
    // The window is 0.5 high and the far distance stays 50, so sy = 0.08. At z = 0 the shear takes
    // 0.5 from x and 0.25 from y, which puts the window's centre at zero and its lower corner at y
    // = -0.25 * 0.08 = -0.02.
    const float sy = 2.0f / (0.5f * 50.0f);
    expect_near(apply(n, 0.5f, 0.25f, 0), 0, 0, -0.02f);
    expect_near(apply(n, 1.0f, 0.5f, 0), 0.02f, 0.02f, -0.02f);
    expect_near(apply(n, 0.0f, 0.0f, 0), -0.02f, -0.25f * sy, -0.02f);
}

}  // namespace
