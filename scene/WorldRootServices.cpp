// Finding the world root behind a container's tree.
#include "scene/WorldRootServices.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"

namespace tvx::scene {

WorldRootServices* world_root_of(const CTvx_Container* container) {
    if (!container) return nullptr;
    CTvx_ContainerBase* base = container->GetBase();
    if (!base || !base->HasID(tvx::fourcc("ZOBJ"))) return nullptr;
    return dynamic_cast<WorldRootServices*>(base);
}

}  // namespace tvx::scene
