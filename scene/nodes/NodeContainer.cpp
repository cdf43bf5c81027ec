// The node group and its record.
#include "scene/nodes/NodeContainer.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/RecordVersions.h"

// Reads and writes the record of a node group: Load takes the name first and then, for files older
// than 0200, the nested nodes from the same reader, while Save writes the name alone.
TVX_CONTAINER_FACTORY(CTvx_NodeContainer, "OBJ ");

CTvx_NodeContainer::CTvx_NodeContainer() {
    AddID(tvx::fourcc("OBJ "));
    SetPriority(200);
    SetSaveable(true);
}

CTvx_NodeContainer::~CTvx_NodeContainer() = default;

bool CTvx_NodeContainer::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    std::string name;
    file->Get(name);
    // An empty name in the file leaves the present one in place.
    if (!name.empty()) name_ = std::move(name);
    if (tvx::scene::older_than_0200(file->GetVersion())) LoadChildren(file);
    return file->IsError() == 0;
}

bool CTvx_NodeContainer::Save(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Put(GetName());
    return true;
}

bool CTvx_NodeContainer::SetName(const char* name) {
    if (name) name_ = name;
    return true;
}
