// The view's perspective normalisation matrix.
#include "render/device/View.h"

namespace {

CTvx_Matrix translation(const CTvx_Vector& t) {
    CTvx_Matrix m;
    m.settranslation(t);
    return m;
}

}  // namespace

void CTvx_View::SetPlaneDistance(float d) {
    const float shift = d - prp_.z;
    front_ += shift;
    back_ += shift;
    prp_.z = d;
}

CTvx_Matrix CTvx_View::CreateMatrix() const {
    const CTvx_Matrix to_vrp = translation(CTvx_Vector(-vrp_.x, -vrp_.y, -vrp_.z));

    const CTvx_Vector n = normalised(vpn_);
    // Since v is rebuilt from n and u, vup_ need not be perpendicular to the normal, but it must
    // not be parallel to it.
    const CTvx_Vector u = normalised(cross(vup_, n));
    const CTvx_Vector v = cross(n, u);
    CTvx_Matrix rotation;
    rotation.SetRow(1, u.x, u.y, u.z, 0.0f);
    rotation.SetRow(2, v.x, v.y, v.z, 0.0f);
    rotation.SetRow(3, n.x, n.y, n.z, 0.0f);

    const CTvx_Matrix to_prp = translation(CTvx_Vector(-prp_.x, -prp_.y, -prp_.z));

    // Shears the line from the eye to the window's centre onto the z axis; zero for a centred
    // window.
    const float shx = ((umin_ + umax_) / 2 - prp_.x) / prp_.z;
    const float shy = ((vmin_ + vmax_) / 2 - prp_.y) / prp_.z;
    const CTvx_Matrix shear(shx, shy);

    // Negative far distance: the defaults give -50, so sz is 0.02 and the far plane lands on z =
    // -1.
    const float depth = back_ - prp_.z;
    const float sx = -2 * prp_.z / ((umax_ - umin_) * depth);
    const float sy = -2 * prp_.z / ((vmax_ - vmin_) * depth);
    const float sz = -1 / depth;
    const CTvx_Matrix scale(CTvx_Vector(sx, sy, sz));

    // Applied from right to left.
    return scale * shear * to_prp * rotation * to_vrp;
}
