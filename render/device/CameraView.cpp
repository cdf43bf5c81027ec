// How a camera sets up a window's view: the current skeleton with its stereo eye models, the
// legacy projection-plane skeleton, and the set-up after the depth fit over the scene's mesh boxes.
#include "render/device/CameraView.h"

#include "render/device/View.h"
#include "scene/nodes/Camera.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns a camera's matrix and lens into a view's reference point, axes, plane distance, window and
// clip planes. apply_camera sends each public model to one of two skeletons: apply, which builds
// on set_up_window, or apply_old, which leaves the window size alone. fit_camera lets the camera
// adjust its depth first and then reuses set_up_window without an eye offset.
constexpr float kSmallestNormal = 1.17549435e-38f;
// The near distance never falls below this share of the focal distance.
constexpr float kMinNearShare = 0.000001f;

// Applies only the 3x3 part, so the result turns with the camera but ignores its position. Any
// scale in the matrix stays in the result, which is why directions are normalised afterwards.
CTvx_Vector rotate(const CTvx_Matrix& m, float x, float y, float z) {
    return {m(0, 0) * x + m(0, 1) * y + m(0, 2) * z, m(1, 0) * x + m(1, 1) * y + m(1, 2) * z,
            m(2, 0) * x + m(2, 1) * y + m(2, 2) * z};
}

CTvx_Vector normalise(const CTvx_Vector& v) {
    // The tiny term keeps the root above zero, so a zero vector comes back as zero instead of NaN.
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + kSmallestNormal);
    return {v.x / l, v.y / l, v.z / l};
}

CTvx_Vector add(const CTvx_Vector& a, const CTvx_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
CTvx_Vector scale(const CTvx_Vector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// Reads the point back first so that y and z survive.
void set_prp_x(CTvx_View* view, float x) {
    CTvx_Vector p = view->GetProjectionReferencePoint();
    p.x = x;
    view->SetProjectionReferencePoint(p);
}

using tvx::scene::CameraLens;

enum class Model { Paral, Plain, Scale, Conv, Fixed };
enum class OldModel { Plain, Scale, Conv, Paral };

// Steps shared by the current skeleton up to the height: reference point at distance d along the
// eye's axis, normal, up, plane distance, window.
void set_up_window(const CameraLens& lens, const CTvx_Matrix& m, CTvx_View* view, float aspect, float eye_x, float d,
                   bool asymmetric, float shift) {
    const CTvx_Vector offset = rotate(m, eye_x, 0.0f, 0.0f);
    const CTvx_Vector forward = normalise(rotate(m, 0.0f, 0.0f, -1.0f));
    // The reference point lies in the window plane, d in front of the eye along the camera's
    // negative z axis.
    view->SetViewReferencePoint(add(add(m.gettranslation(), offset), scale(forward, d)));
    view->SetViewPlaneNormal(normalise(rotate(m, 0.0f, 0.0f, 1.0f)));
    view->SetViewUpVector(normalise(rotate(m, 0.0f, 1.0f, 0.0f)));
    // Clears any eye offset left from an earlier set-up; callers that need one must set it after
    // this function.
    view->SetProjectionReferencePoint(CTvx_Vector(0.0f, 0.0f, 0.0f));
    view->SetPlaneDistance(d);
    // The field of view spans the larger side of the window.
    const float w = aspect <= 1.0f ? aspect : 1.0f;
    const float s = aspect <= 1.0f ? 1.0f : 1.0f / aspect;
    // With a distance of 1 and a field of view of 90 degrees b is 2: aspect 2 gives a window of 2
    // x 1, aspect 0.5 one of 1 x 2.
    const float b = 2.0f * d * float(std::tan(double(lens.fov) / 2.0));
    const float width = w * b;
    if (asymmetric)
        view->SetUminUmax(-width / 2 - shift, width / 2 - shift);
    else
        view->SetWidth(width);
    view->SetHeight(s * b);
}

void apply(Model model, const CameraLens& lens, const CTvx_Matrix& m, CTvx_View* view, float aspect, int32_t eye) {
    if (!view) return;
    const float f = lens.focal_distance;
    const float r = lens.focal_range;
    const float e = float(eye);
    float eye_x = 0.0f;
    float d = f;
    bool asymmetric = false;
    float shift = 0.0f;
    switch (model) {
    case Model::Paral:
        eye_x = e * lens.half_eye;
        asymmetric = eye != 0;
        // The window slides against the eye: for the right eye, f = 100 and tangent 0.03 lower
        // both bounds by 3.
        shift = f * e * lens.tangent;
        break;
    case Model::Plain:
    case Model::Scale: break;
    // Together with the projection point set below, the offsets sum to e * tangent * first_focal
    // whatever f is: with f = 150, first_focal 100 and tangent 0.03, -1.5 + 4.5 = 3 for the right
    // eye.
    case Model::Conv: eye_x = -e * lens.tangent * (f - lens.first_focal); break;
    case Model::Fixed:
        eye_x = e * lens.half_eye;
        d = lens.first_focal;
        asymmetric = eye != 0;
        // Equals the eye offset, so the window's slide cancels the eye's sideways move in the
        // plane at first_focal.
        shift = e * lens.half_eye;
        break;
    }
    if (eye == 0) eye_x = 0.0f;
    set_up_window(lens, m, view, aspect, eye_x, d, asymmetric, shift);
    view->SetFarClipPlane(f + 0.5f * r);
    // A range over twice the focal distance would put the near plane behind the eye. With f = 100,
    // a range of 40 gives 80 to 120, while a range of 300 gives -50 and is raised to 0.0001.
    view->SetNearClipPlane(std::max(f * kMinNearShare, f - 0.5f * r));
    // Must follow set_up_window, which zeroes the projection reference point.
    switch (model) {
    case Model::Plain: set_prp_x(view, e * lens.eye_distance * 0.5f); break;
    case Model::Scale: set_prp_x(view, e * lens.half_eye); break;
    case Model::Conv:
        if (eye != 0) set_prp_x(view, e * lens.tangent * f);
        break;
    default: break;
    }
}

void apply_old(OldModel model, const CameraLens& lens, const CTvx_Matrix& m, CTvx_View* view, int32_t eye) {
    if (!view) return;
    const float f = lens.focal_distance;
    const float r = lens.focal_range;
    const float e = float(eye);
    // Plain and Scale pull the near plane a further tenth toward the eye.
    const float q = model == OldModel::Plain || model == OldModel::Scale ? 0.9f : 1.0f;
    auto clip = [&] {
        view->SetFarClipPlane(f + 0.5f * r);
        view->SetNearClipPlane(std::max(f * kMinNearShare, q * (f - 0.5f * r)));
    };
    // The plane distance comes from the field of view alone, not from the focal distance: 45
    // degrees gives 1. The absolute value keeps it positive when the tangent is negative.
    const float p = std::fabs(1.0f / float(std::tan(double(lens.fov))));
    if (model != OldModel::Conv) clip();
    CTvx_Vector vrp = m.gettranslation();
    // Same scheme as the current Conv model, with p in the place of f.
    if (model == OldModel::Conv) vrp = add(vrp, rotate(m, -e * lens.tangent * (p - lens.first_focal), 0.0f, 0.0f));
    // Unlike in set_up_window, the reference point is not moved forward to the plane.
    view->SetViewReferencePoint(vrp);
    view->SetViewPlaneNormal(normalise(rotate(m, 0.0f, 0.0f, 1.0f)));
    view->SetViewUpVector(normalise(rotate(m, 0.0f, 1.0f, 0.0f)));
    // Plain and Scale skip this reset, so they keep the y and z the view already had.
    if (model == OldModel::Paral || model == OldModel::Conv) view->SetProjectionReferencePoint(CTvx_Vector(0, 0, 0));
    view->SetPlaneDistance(p);
    switch (model) {
    case OldModel::Plain: set_prp_x(view, e * lens.eye_distance * 0.5f); break;
    case OldModel::Scale:
    case OldModel::Paral: set_prp_x(view, e * lens.half_eye); break;
    case OldModel::Conv:
        if (eye != 0) set_prp_x(view, e * lens.tangent * p);
        break;
    }
    // Conv sets its clip planes last and the other models set them first; each model does so once.
    if (model == OldModel::Conv) clip();
}

}  // namespace

namespace tvx::render::view {

void apply_camera(CameraModel model, const CameraLens& lens, const CTvx_Matrix& m, CTvx_View* view, float aspect,
                  int32_t eye) {
    switch (model) {
    case CameraModel::Paral: apply(Model::Paral, lens, m, view, aspect, eye); break;
    case CameraModel::Plain: apply(Model::Plain, lens, m, view, aspect, eye); break;
    case CameraModel::Scale: apply(Model::Scale, lens, m, view, aspect, eye); break;
    case CameraModel::Conv: apply(Model::Conv, lens, m, view, aspect, eye); break;
    case CameraModel::Fixed: apply(Model::Fixed, lens, m, view, aspect, eye); break;
    // The legacy models take no aspect, since they never size the window.
    case CameraModel::OldPlain: apply_old(OldModel::Plain, lens, m, view, eye); break;
    case CameraModel::OldScale: apply_old(OldModel::Scale, lens, m, view, eye); break;
    case CameraModel::OldConv: apply_old(OldModel::Conv, lens, m, view, eye); break;
    case CameraModel::OldParal: apply_old(OldModel::Paral, lens, m, view, eye); break;
    }
}

void fit_camera(CTvx_OriginalCamera& camera, const CTvx_Matrix& m, CTvx_Object* object, CTvx_View* view,
                float aspect) {
    if (!object || !view) return;
    if (!camera.FitDepth(m, object)) return;
    // The lens has to be read after FitDepth, which changes the focal distance and range it
    // reports.
    const CameraLens lens = camera.GetLens();
    const float f = lens.focal_distance;
    const float r = lens.focal_range;
    set_up_window(lens, m, view, aspect, 0.0f, f, false, 0.0f);
    view->SetFarClipPlane(f + 0.5f * r);
    // Takes a tenth off the near distance, as the legacy Plain and Scale models do: f = 100 and r
    // = 40 give 72 instead of 80.
    view->SetNearClipPlane(std::max(f * kMinNearShare, 0.9f * (f - 0.5f * r)));
}

}  // namespace tvx::render::view
