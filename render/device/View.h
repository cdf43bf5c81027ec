// The camera's viewing parameters in reference-point form and the matrix that maps eye space into
// the canonical view volume.
#pragma once

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"

class CTvx_View {
public:
    CTvx_View() = default;
    virtual ~CTvx_View() = default;

    // The window on the view plane.
    void SetWidth(float w) { SetUminUmax(-w / 2, w / 2); }
    void SetHeight(float h) { SetVminVmax(-h / 2, h / 2); }
    void SetPlaneSize(float w, float h) {
        SetWidth(w);
        SetHeight(h);
    }
    float GetWidth() const { return umax_ - umin_; }
    float GetHeight() const { return vmax_ - vmin_; }
    float GetUmin() const { return umin_; }
    float GetVmin() const { return vmin_; }
    void SetUminUmax(float umin, float umax) {
        umin_ = umin;
        umax_ = umax;
    }
    void GetUminUmax(float& umin, float& umax) const {
        umin = umin_;
        umax = umax_;
    }
    void SetVminVmax(float vmin, float vmax) {
        vmin_ = vmin;
        vmax_ = vmax;
    }
    void GetVminVmax(float& vmin, float& vmax) const {
        vmin = vmin_;
        vmax = vmax_;
    }

    // Moves the eye along the view-plane normal; the front and back planes move with it, so the
    // near and far distances stay the same.
    void SetPlaneDistance(float d);
    float GetPlaneDistance() const { return prp_.z; }
    // Distances from the eye.
    void SetNearClipPlane(float n) { front_ = prp_.z - n; }
    void SetFarClipPlane(float f) { back_ = prp_.z - f; }
    float GetNearClipPlane() const { return prp_.z - front_; }
    float GetFarClipPlane() const { return prp_.z - back_; }

    void SetViewReferencePoint(const CTvx_Vector& v) { vrp_ = v; }
    void SetViewPlaneNormal(const CTvx_Vector& v) { vpn_ = v; }
    void SetViewUpVector(const CTvx_Vector& v) { vup_ = v; }
    void SetProjectionReferencePoint(const CTvx_Vector& v) { prp_ = v; }
    CTvx_Vector GetViewReferencePoint() const { return vrp_; }
    CTvx_Vector GetViewPlaneNormal() const { return vpn_; }
    CTvx_Vector GetViewUpVector() const { return vup_; }
    CTvx_Vector GetProjectionReferencePoint() const { return prp_; }

    // Perspective normalisation S * H * T(-PRP) * R * T(-VRP): the visible frustum becomes
    // -1 <= z <= -near/far, z <= x <= -z, z <= y <= -z.
    CTvx_Matrix CreateMatrix() const;

private:
    float umin_ = -0.5f;
    float umax_ = 0.5f;
    float vmin_ = -0.375f;
    float vmax_ = 0.375f;
    float front_ = 0.85f;  // near plane as a view-plane coordinate
    float back_ = -49.0f;  // far plane as a view-plane coordinate
    CTvx_Vector vrp_{0.0f, 0.0f, 0.0f};
    CTvx_Vector vpn_{0.0f, 0.0f, 1.0f};
    CTvx_Vector vup_{0.0f, 1.0f, 0.0f};
    CTvx_Vector prp_{0.0f, 0.0f, 1.0f};
};
