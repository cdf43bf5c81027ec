// The dummy node: its record and twin binding.
#include "scene/nodes/Dummy.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"

TVX_CONTAINER_FACTORY(CTvx_Dummy, "DMMY");

CTvx_Dummy::CTvx_Dummy() {
    AddID(tvx::fourcc("DMMY"));
    SetSaveable(true);
}

bool CTvx_Dummy::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    mark_initialised();
    read_node_records(this, file);
    // The attach point of a merged sub-world is hidden from end users.
    bind_twin(this, true);
    return file->IsError() == 0;
}
