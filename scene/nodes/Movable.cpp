// The movable mixin: its record and the twin binding shared by the movable node kinds.
#include "scene/nodes/Movable.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "scene/nodes/Node.h"
#include "scene/RecordVersions.h"

#include <cstring>

using tvx::scene::Twin;

// Reads the id and keyframe count of a movable node and ties the node to its twin in the
// interactivity scene graph. The record readers fill in the node's name and matrix and this part's
// id; bind_twin copies those values to the twin, so it has to run after them. Without both twin
// and host, binding does nothing and the version comes from the file reader instead.
bool CTvx_Movable::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Get(id_);
    file->Get(keyframes_);
    if (file->IsError() != 0) {
        keyframes_ = 0;
        return false;
    }
    return true;
}

uint32_t CTvx_Movable::load_version(const CTvx_HunkFile* file) const {
    if (IsBound()) return host_->GetLoadFileVersion();
    return tvx::scene::decimal_version(file->GetVersion());
}

void CTvx_Movable::mark_initialised() const {
    if (IsBound()) host_->setinitialised();
}

Twin* CTvx_Movable::parent_twin(CTvx_Node* node) const {
    CTvx_Container* parent = node->GetParent();
    if (!parent || !parent->HasID(tvx::fourcc("NODE"))) return nullptr;
    CTvx_Node* parent_node = CTvx_Node::AsNode(parent);
    if (!parent_node) return nullptr;
    // Of several twins with the parent's name, the first met depth first from the root is taken.
    return host_->findbyname(host_->getrootnode(), parent_node->GetName());
}

void CTvx_Movable::bind_twin(CTvx_Node* node, bool hide_attach_point, bool plain) {
    if (!IsBound()) return;
    host_->setid(twin_, id_);
    host_->setname(twin_, node->GetName());
    if (!plain) host_->addmotion(twin_, node->GetName());
    host_->setmesh(twin_, node);
    const CTvx_Matrix m = node->GetMatrix();
    host_->setpivot(twin_, m);
    host_->settransform(twin_, m);
    host_->setreferencematrix(twin_, m);
    host_->settransforminitialvalue(twin_, m);
    // A "NODE" parent without a twin of its name leaves the twin under the root, as for no
    // parent at all: a twin outside the graph would belong to nobody.
    Twin* parent = parent_twin(node);
    // Attaching comes before the steps that depend on it: getparent below, and computeglobalxform,
    // which composes the ancestors' transforms.
    host_->add(twin_, parent ? parent : host_->getrootnode());
    host_->setoriginalparent(twin_, host_->getparent(twin_));
    if (hide_attach_point) {
        const char* name = host_->getname(twin_);
        if (name && std::strcmp(name, tvx::scene::kSubWorldAttachPoint) == 0)
            host_->setendusersvisibility(twin_, false);
    }
    host_->setglobalxform(twin_, host_->computeglobalxform(twin_));
    if (!plain) host_->setpivot(twin_, host_->getglobalxform(twin_));
}

void CTvx_Movable::read_node_records(CTvx_Node* node, CTvx_HunkFile* file) {
    tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == tvx::fourcc("NODE") || tag == tvx::fourcc("MMOV"); },
        [this, node](uint32_t tag, CTvx_HunkFile& sub) {
            // The qualified call runs the plain node reader. A virtual call on a dummy would enter
            // CTvx_Dummy::Load again, which is what called this method.
            if (tag == tvx::fourcc("NODE"))
                node->CTvx_Node::Load(&sub);
            else
                CTvx_Movable::Load(&sub);
            return true;
        });
}
