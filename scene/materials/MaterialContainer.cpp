// The material group.
#include "scene/materials/MaterialContainer.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/RecordVersions.h"

TVX_CONTAINER_FACTORY(CTvx_MaterialContainer, "MAT ");

CTvx_MaterialContainer::CTvx_MaterialContainer() {
    AddID(tvx::fourcc("MAT "));
    SetPriority(300);
    SetSaveable(true);
}

CTvx_MaterialContainer::~CTvx_MaterialContainer() = default;

bool CTvx_MaterialContainer::Load(CTvx_HunkFile* file) {
    // A null file fails the load. Otherwise the result is the file's error state once any nested
    // children have been read, so an error recorded during LoadChildren fails this record too.
    if (!file) return false;
    if (tvx::scene::older_than_0200(file->GetVersion())) LoadChildren(file);
    return file->IsError() == 0;
}
