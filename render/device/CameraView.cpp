// How a camera node sets up a window's view: the current skeleton with its stereo eye models, the
// legacy projection-plane skeleton, and the depth fit over the scene's mesh boxes. Kept beside
// the view, which the scene layer below the renderer does not see.
#include "fileformat/io/Bytes.h"
#include "render/device/View.h"
#include "scene/nodes/Camera.h"
#include "scene/Object.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSmallestNormal = 1.17549435e-38f;
constexpr float kLargestFloat = 3.40282347e38f;
// The near distance never falls below this share of the focal distance.
constexpr float kMinNearShare = 0.000001f;
// The depth fit never lets the near depth fall below this share of the far depth.
constexpr float kMinNearDepthShare = 0.0001f;

CTvx_Vector rotate(const CTvx_Matrix& m, float x, float y, float z) {
    return {m(0, 0) * x + m(0, 1) * y + m(0, 2) * z, m(1, 0) * x + m(1, 1) * y + m(1, 2) * z,
            m(2, 0) * x + m(2, 1) * y + m(2, 2) * z};
}

CTvx_Vector normalise(const CTvx_Vector& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + kSmallestNormal);
    return {v.x / l, v.y / l, v.z / l};
}

CTvx_Vector add(const CTvx_Vector& a, const CTvx_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
CTvx_Vector scale(const CTvx_Vector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

void set_prp_x(CTvx_View* view, float x) {
    CTvx_Vector p = view->GetProjectionReferencePoint();
    p.x = x;
    view->SetProjectionReferencePoint(p);
}

}  // namespace

void CTvx_OriginalCamera::set_up_window(const CTvx_Matrix& m, CTvx_View* view, float aspect, float eye_x, float d,
                                        bool asymmetric, float shift) {
    const CTvx_Vector offset = rotate(m, eye_x, 0.0f, 0.0f);
    const CTvx_Vector forward = normalise(rotate(m, 0.0f, 0.0f, -1.0f));
    view->SetViewReferencePoint(add(add(m.gettranslation(), offset), scale(forward, d)));
    view->SetViewPlaneNormal(normalise(rotate(m, 0.0f, 0.0f, 1.0f)));
    view->SetViewUpVector(normalise(rotate(m, 0.0f, 1.0f, 0.0f)));
    view->SetProjectionReferencePoint(CTvx_Vector(0.0f, 0.0f, 0.0f));
    view->SetPlaneDistance(d);
    // The field of view spans the larger side of the window.
    const float w = aspect <= 1.0f ? aspect : 1.0f;
    const float s = aspect <= 1.0f ? 1.0f : 1.0f / aspect;
    const float b = 2.0f * d * float(std::tan(double(fov_) / 2.0));
    const float width = w * b;
    if (asymmetric)
        view->SetUminUmax(-width / 2 - shift, width / 2 - shift);
    else
        view->SetWidth(width);
    view->SetHeight(s * b);
}

void CTvx_OriginalCamera::apply(Model model, const CTvx_Matrix& m, CTvx_View* view, float aspect, int32_t eye) {
    if (!view) return;
    const float f = focal_distance_;
    const float r = focal_range_;
    const float e = float(eye);
    float eye_x = 0.0f;
    float d = f;
    bool asymmetric = false;
    float shift = 0.0f;
    switch (model) {
    case Model::Paral:
        eye_x = e * half_eye_;
        asymmetric = eye != 0;
        shift = f * e * tangent_;
        break;
    case Model::Plain:
    case Model::Scale: break;
    case Model::Conv: eye_x = -e * tangent_ * (f - first_focal_); break;
    case Model::Fixed:
        eye_x = e * half_eye_;
        d = first_focal_;
        asymmetric = eye != 0;
        shift = e * half_eye_;
        break;
    }
    if (eye == 0) eye_x = 0.0f;
    set_up_window(m, view, aspect, eye_x, d, asymmetric, shift);
    view->SetFarClipPlane(f + 0.5f * r);
    view->SetNearClipPlane(std::max(f * kMinNearShare, f - 0.5f * r));
    switch (model) {
    case Model::Plain: set_prp_x(view, e * eye_distance_ * 0.5f); break;
    case Model::Scale: set_prp_x(view, e * half_eye_); break;
    case Model::Conv:
        if (eye != 0) set_prp_x(view, e * tangent_ * f);
        break;
    default: break;
    }
}

void CTvx_OriginalCamera::apply_old(OldModel model, const CTvx_Matrix& m, CTvx_View* view, int32_t eye) {
    if (!view) return;
    const float f = focal_distance_;
    const float r = focal_range_;
    const float e = float(eye);
    const float q = model == OldModel::Plain || model == OldModel::Scale ? 0.9f : 1.0f;
    auto clip = [&] {
        view->SetFarClipPlane(f + 0.5f * r);
        view->SetNearClipPlane(std::max(f * kMinNearShare, q * (f - 0.5f * r)));
    };
    const float p = std::fabs(1.0f / float(std::tan(double(fov_))));
    if (model != OldModel::Conv) clip();
    CTvx_Vector vrp = m.gettranslation();
    if (model == OldModel::Conv) vrp = add(vrp, rotate(m, -e * tangent_ * (p - first_focal_), 0.0f, 0.0f));
    view->SetViewReferencePoint(vrp);
    view->SetViewPlaneNormal(normalise(rotate(m, 0.0f, 0.0f, 1.0f)));
    view->SetViewUpVector(normalise(rotate(m, 0.0f, 1.0f, 0.0f)));
    if (model == OldModel::Paral || model == OldModel::Conv) view->SetProjectionReferencePoint(CTvx_Vector(0, 0, 0));
    view->SetPlaneDistance(p);
    switch (model) {
    case OldModel::Plain: set_prp_x(view, e * eye_distance_ * 0.5f); break;
    case OldModel::Scale:
    case OldModel::Paral: set_prp_x(view, e * half_eye_); break;
    case OldModel::Conv:
        if (eye != 0) set_prp_x(view, e * tangent_ * p);
        break;
    }
    if (model == OldModel::Conv) clip();
}

void CTvx_OriginalCamera::PARAL_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye) {
    apply(Model::Paral, m, view, aspect, eye);
}
void CTvx_OriginalCamera::ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye) {
    apply(Model::Plain, m, view, aspect, eye);
}
void CTvx_OriginalCamera::Scale_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye) {
    apply(Model::Scale, m, view, aspect, eye);
}
void CTvx_OriginalCamera::CONV_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye) {
    apply(Model::Conv, m, view, aspect, eye);
}
void CTvx_OriginalCamera::FIXED_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye) {
    apply(Model::Fixed, m, view, aspect, eye);
}
void CTvx_OriginalCamera::OLD_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float, int32_t eye) {
    apply_old(OldModel::Plain, m, view, eye);
}
void CTvx_OriginalCamera::OLD_Scale_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float, int32_t eye) {
    apply_old(OldModel::Scale, m, view, eye);
}
void CTvx_OriginalCamera::OLD_CONV_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float, int32_t eye) {
    apply_old(OldModel::Conv, m, view, eye);
}
void CTvx_OriginalCamera::OLD_PARAL_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float, int32_t eye) {
    apply_old(OldModel::Paral, m, view, eye);
}

void CTvx_OriginalCamera::Update(CTvx_Matrix m, CTvx_Object* object, CTvx_View* view, float aspect) {
    if (!object || !view) return;
    const CTvx_Vector eye = m.gettranslation();
    const CTvx_Vector d = normalise(rotate(m, 0.0f, 0.0f, -1.0f));
    float far = 0.0f;
    float near = kLargestFloat;
    CTvx_Node* first = object->GetNode();
    for (CTvx_Container* c = first; c; c = c->Enumerate(first)) {
        if (!c->HasID(tvx::fourcc("MESH"))) continue;
        CTvx_Node* node = CTvx_Node::AsNode(c);
        const CTvx_BoundBox* box = node ? node->GetBoundBox() : nullptr;
        if (!box || box->maxx < box->minx) continue;
        for (const CTvx_Vector& corner : box->tverts) {
            const float z = (corner.x - eye.x) * d.x + (corner.y - eye.y) * d.y + (corner.z - eye.z) * d.z;
            if (z > far) far = z;
            if (z < near) near = z;
        }
    }
    if (!(far > 0.0f)) return;
    if (far * kMinNearDepthShare > near) near = far * kMinNearDepthShare;
    SetFocalDistance((far + near) * 0.5f);
    SetFocalRange(far - near);
    const float f = focal_distance_;
    const float r = focal_range_;
    set_up_window(m, view, aspect, 0.0f, f, false, 0.0f);
    view->SetFarClipPlane(f + 0.5f * r);
    view->SetNearClipPlane(std::max(f * kMinNearShare, 0.9f * (f - 0.5f * r)));
}
