// The renderer the scene draws through: the engine root installs itself here, so that the scene
// never names it.
#include "scene/RenderServices.h"

#include <cstdlib>

namespace tvx::scene {

namespace {

RenderServices*& installed() {
    static RenderServices* services = nullptr;
    return services;
}

}  // namespace

void install_render_services(RenderServices* services) { installed() = services; }

RenderServices& render_services() {
    RenderServices* services = installed();
    // A program without the renderer has nothing to draw with; going on would draw through null.
    if (!services) std::abort();
    return *services;
}

}  // namespace tvx::scene
