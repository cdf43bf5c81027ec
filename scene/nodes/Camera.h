// The persistent camera of a world ("CMRA"): field of view and the focus and stereo quantities
// from which each window's view is set up, mono or per eye, bound to its scene-graph twin.
#pragma once

#include "fileformat/math/Matrix.h"
#include "scene/nodes/Movable.h"
#include "scene/nodes/Node.h"

#include <cstdint>

class CTvx_Object;

namespace tvx::scene {

// The camera's quantities that set a window's view up: field of view, focus, eye distance and
// the stereo values derived from it.
struct CameraLens {
    float fov;
    float focal_distance;
    float focal_range;
    float eye_distance;
    float half_eye;
    float tangent;
    float first_focal;
};

}  // namespace tvx::scene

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

    // What a view set-up reads of the camera (the renderer sets windows' views up from it).
    tvx::scene::CameraLens GetLens() const {
        return {fov_, focal_distance_, focal_range_, eye_distance_, half_eye_, tangent_, first_focal_};
    }
    // Fits focal distance and range to the depths of the scene's mesh boxes seen along the
    // camera matrix's -z axis; false, and nothing changed, when nothing lies in front of it.
    bool FitDepth(const CTvx_Matrix& m, CTvx_Object* object);

private:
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
