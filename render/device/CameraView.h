// How a window's view is set up from a camera: the current skeleton with its stereo eye models,
// the legacy projection-plane skeleton of old worlds, and the mono set-up after a depth fit.
#pragma once

#include <cstdint>

class CTvx_Matrix;
class CTvx_Object;
class CTvx_OriginalCamera;
class CTvx_View;

namespace tvx::scene {
struct CameraLens;
}

namespace tvx::render::view {

// Paral: parallel axes with an asymmetric window, the set-up every frame uses; Plain, Scale,
// Conv, Fixed: the other eye models. The Old models are the legacy skeleton, which leaves the
// window's size alone.
enum class CameraModel : uint8_t { Paral, Plain, Scale, Conv, Fixed, OldPlain, OldScale, OldConv, OldParal };

// Sets `view` up for the camera matrix `m`, the window's width/height ratio and the eye (-1 left,
// +1 right, 0 mono); nothing without a view.
void apply_camera(CameraModel model, const tvx::scene::CameraLens& lens, const CTvx_Matrix& m, CTvx_View* view,
                  float aspect, int32_t eye);

// Fits the camera's focal distance and range to the depths of the scene's mesh boxes, then a mono
// set-up; nothing changes when nothing lies in front of the camera.
void fit_camera(CTvx_OriginalCamera& camera, const CTvx_Matrix& m, CTvx_Object* object, CTvx_View* view,
                float aspect);

}  // namespace tvx::render::view
