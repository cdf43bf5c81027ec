// The persistent camera of a world ("CMRA"): field of view and the focus and stereo quantities
// from which each window's view is set up, mono or per eye, bound to its scene-graph twin.
#pragma once

#include "fileformat/math/Matrix.h"
#include "scene/nodes/Movable.h"
#include "scene/nodes/Node.h"

#include <cstdint>

class CTvx_Object;
class CTvx_View;

class CTvx_OriginalCamera : public CTvx_Node, public CTvx_Movable {
public:
    // A little below pi/4 (bits 0x3F490FD1).
    static constexpr float kDefaultFov = 0.7853976f;
    // 9.0e9 as a float: the far clip distance every camera twin gets.
    static constexpr float kYon = 8999999488.0f;
    static constexpr float kDefaultEyeDistance = 0.06f;

    CTvx_OriginalCamera();
    // A fresh node and movable part with the source's twin, focus, stereo and field-of-view
    // values, local matrix and name; no world, no movable values, no disparity values.
    explicit CTvx_OriginalCamera(const CTvx_OriginalCamera* source);

    bool Load(CTvx_HunkFile* file) override;
    CTvx_Movable* getmovable() { return this; }

    float getfov() const { return fov_; }
    void setfov(float fov) {
        fov_ = fov;
        fov_default_ = false;
    }
    bool GetFovDefault() const { return fov_default_; }
    float getFileFov() const { return file_fov_; }
    void initFileFov() { file_fov_ = fov_; }
    float GetEyeDistance() const { return eye_distance_; }
    void SetEyeDistance(float d) { eye_distance_ = d; }
    float GetFocalDistance() const { return focal_distance_; }
    void SetFocalDistance(float d) { focal_distance_ = d; }
    float GetFocalRange() const { return focal_range_; }
    void SetFocalRange(float r) { focal_range_ = r; }
    float GetHalfVirtualEyeDistance() const { return half_eye_; }
    void SetHalfVirtualEyeDistance(float h) { half_eye_ = h; }
    float GetFirstFocalDistance() const { return first_focal_; }
    void SetFirstFocalDistance(float d) { first_focal_ = d; }
    float GetTangentIPDV_FirstFocDist() const { return tangent_; }
    void SetTangentIPDV_FirstFocDist(float t) { tangent_ = t; }
    float GetPDist() const { return pdist_; }
    void SetPDist(float d) { pdist_ = d; }
    // Also sets the eye distance between 0.06 (g = 1) and the smallest normal float (g = 0), so
    // it is never exactly 0.
    void SetDisparityGradient(float g);
    float GetDisparityGradient() const { return disparity_gradient_; }
    void SetInitialDisparityOffset(float o) { disparity_offset_ = o; }
    float GetInitialDisparityOffset() const { return disparity_offset_; }

    // ---- view set-up: camera matrix, view, width/height ratio, eye (-1 left, +1 right, 0 mono) ----
    // Parallel axes with an asymmetric window: the set-up every frame uses.
    void PARAL_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye);
    void ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye);
    void Scale_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye);
    void CONV_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye);
    void FIXED_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye);
    // The legacy skeleton: projection-plane convention of old worlds; the window size is left alone.
    void OLD_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye);
    void OLD_Scale_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye);
    void OLD_CONV_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye);
    void OLD_PARAL_ApplyToViewPort(CTvx_Matrix m, CTvx_View* view, float aspect, int32_t eye);
    // Fits focal distance and range to the depths of the scene's mesh boxes, then a mono set-up;
    // nothing changes when nothing lies in front of the camera.
    void Update(CTvx_Matrix m, CTvx_Object* object, CTvx_View* view, float aspect);

private:
    enum class Model { Paral, Plain, Scale, Conv, Fixed };
    enum class OldModel { Plain, Scale, Conv, Paral };
    void apply(Model model, const CTvx_Matrix& m, CTvx_View* view, float aspect, int32_t eye);
    void apply_old(OldModel model, const CTvx_Matrix& m, CTvx_View* view, int32_t eye);
    // Steps shared by the current skeleton up to the height: reference point at distance d along
    // the eye's axis, normal, up, plane distance, window.
    void set_up_window(const CTvx_Matrix& m, CTvx_View* view, float aspect, float eye_x, float d, bool asymmetric,
                       float shift);
    // The sub-records (or the old fixed layout); false when an old movable record fails.
    bool read_record(CTvx_HunkFile* file, CTvx_Matrix& matrix);
    void bind_camera_twin(const CTvx_Matrix& matrix);

    float fov_ = kDefaultFov;
    float file_fov_ = kDefaultFov;
    bool fov_default_ = true;
    float focal_distance_ = 1.0f;
    float focal_range_ = 50.0f;
    float eye_distance_ = kDefaultEyeDistance;
    float half_eye_ = 0.0f;
    float tangent_ = 0.0f;
    float first_focal_ = 1.0f;
    float pdist_ = 0.0f;
    float disparity_gradient_ = 0.0f;
    float disparity_offset_ = 0.0f;
};

void* _TvxHiddenCTvx_OriginalCameraFactory();
