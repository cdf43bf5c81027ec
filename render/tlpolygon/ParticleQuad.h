// A particle's quad as two transparent constant-shaded triangles of the polygon list.
#pragma once

#include "scene/RenderServices.h"

class CTvx_TLPolygonList;
class CTvx_VVClipper;

namespace tvx::render::tl {

// Writes the quad's two triangles into `list`; with a clipper, each is clipped against the view
// volume (the inside path passes none).
void add_particle_quad(CTvx_TLPolygonList* list, CTvx_VVClipper* clipper, const tvx::scene::ParticleQuad& quad);

}  // namespace tvx::render::tl
