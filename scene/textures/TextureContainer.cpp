// The texture group: save priority 100, members read as a child list.
#include "scene/textures/TextureContainer.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"

TVX_CONTAINER_FACTORY(CTvx_TextureContainer, "TXTR");

CTvx_TextureContainer::CTvx_TextureContainer() {
    AddID(tvx::fourcc("TXTR"));
    SetPriority(100);
    SetSaveable(true);
}

bool CTvx_TextureContainer::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    // Records of every version come as nested members here, whatever the file's generation.
    LoadChildren(file);
    return file->IsError() == 0;
}
