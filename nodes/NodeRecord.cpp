// The name and id with which the interactivity block's node records begin.
#include "nodes/NodeRecord.h"

#include "fileformat/records/HunkFile.h"
#include "nodes/Node.h"

#include <memory>

void tvx::nodes::read_name_and_id(SWnode* node, CTvx_HunkFile* file) {
    char* raw = nullptr;
    file->Get(raw);
    const std::unique_ptr<char[]> name(raw);
    node->setname(name.get());
    int32_t id = 0;
    file->Get(id);
    node->setid(id);
}
