// Named selections: the member list, the "NSCN" record and the walks handed on to the members.
#include "world/nodes/NamedSelection.h"

#include "fileformat/records/HunkFile.h"
#include "world/Limits.h"
#include "nodes/NodeRecord.h"
#include "world/core/World.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

using namespace tvx::world;
using namespace tvx::nodes;

namespace {

// The outermost forwarding in progress: each one takes a new number, and every selection records
// the number under which it last expanded.
thread_local uint64_t g_expansion = 0;
thread_local int32_t g_depth = 0;

}  // namespace

SWnamedselection::SWnamedselection() : SWnode(kNodeSelection) {}

bool SWnamedselection::Load(SWworld* world, CTvx_HunkFile* file) {
    if (!file) return true;
    read_name_and_id(this, file);
    int32_t count = 0;
    file->Get(count);
    count = std::clamp(count, 0, kMaxSelectionMembers);
    if (file->IsError() != 0 || count == 0) return true;
    SWnode* root = world ? world->getrootnode() : nullptr;
    // The first node of each id in depth-first order, as findbyid from the root answers it: one
    // walk instead of one per member.
    std::unordered_map<int32_t, SWnode*> byid;
    for (SWnode* n = root; n; n = nextinsubtree(n, root)) byid.emplace(n->getid(), n);
    std::unordered_set<const SWnode*> seen;
    for (SWmns_node* e = getfirst(); e; e = e->getnext()) seen.insert(e->getnode());
    for (int32_t k = 0; k < count; ++k) {
        int32_t member = 0;
        file->Get(member);
        if (file->IsError() != 0) break;
        auto it = byid.find(member);
        if (it == byid.end() || !seen.insert(it->second).second) continue;
        members_.add(new SWmns_node(it->second));
    }
    return true;
}

SWmns_node* SWnamedselection::add(SWnode* node) {
    if (!node) return nullptr;
    if (SWmns_node* e = get(node)) return e;
    auto* e = new SWmns_node(node);
    members_.add(e);
    return e;
}

SWmns_node* SWnamedselection::get(const SWnode* node) const {
    for (SWmns_node* e = getfirst(); e; e = e->getnext())
        if (e->getnode() == node) return e;
    return nullptr;
}

void SWnamedselection::remove(SWnode* node) {
    if (SWmns_node* e = get(node)) members_.remove(e);
}

void SWnamedselection::remove(SWmns_node* entry) {
    for (SWmns_node* e = getfirst(); e; e = e->getnext())
        if (e == entry) {
            members_.remove(e);
            return;
        }
}

void SWnamedselection::execute(SWvisitor fn, void* a, void* b) { forward(fn, a, b, false); }

bool SWnamedselection::visit(SWvisitor fn, void* a, void* b) {
    forward(fn, a, b, true);
    return false;
}

void SWnamedselection::forward(SWvisitor fn, void* a, void* b, bool dispatch) {
    if (g_depth == 0) ++g_expansion;
    if (expansion_ == g_expansion) return;
    expansion_ = g_expansion;
    struct Depth {
        Depth() { ++g_depth; }
        ~Depth() { --g_depth; }
    } depth;
    for (SWmns_node* e = getfirst(); e; e = e->getnext()) {
        SWnode* n = e->getnode();
        if (!n) continue;
        if (dispatch)
            n->dispatch(fn, a, b);
        else
            n->execute(fn, a, b);
    }
}
