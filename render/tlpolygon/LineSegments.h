// Line segments as transformed-and-lit triangles, which the engine root draws for the scene's
// lines nodes and bound boxes into a frame it fills from the device.
#pragma once

#include "scene/nodes/Lines.h"

namespace tvx::render::tl {

// One segment drawn into the frame (segments behind the far plane, in front of the near plane or
// not finite are dropped).
void draw_line(const tvx::scene::LineFrame& frame, const CTvx_Line& line);

}  // namespace tvx::render::tl
