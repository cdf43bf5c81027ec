// Sub-world definitions, their instances and the merge records.
#include "world/subworld/SubWorld.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "scene/Header.h"
#include "scene/nodes/Node.h"
#include "nodes/Movable.h"

#include <cstring>
#include <limits>

// ---- merge records ----

void CTvx_SW_Node::SetOldName(const char* name) {
    oldname_ = name ? name : "";
    // A record starts with both names equal, so an object whose name clashes with nothing keeps
    // it.
    newname_ = oldname_;
}

void CTvx_SW_Node::SetNewName(const char* name) { newname_ = name ? name : ""; }

// Makes the next candidate name and answers false once none is left. The caller repeats it until a
// candidate is free, as MergeEvents does.
bool CTvx_SW_Node::ChangeNewName() {
    // Once every counter value was tried the search stops with the last candidate.
    if (namesexhausted_) return false;
    // The number goes on the old name, not on the last candidate: "Box" with the counter at 7
    // gives "Box7", then "Box8", never "Box78".
    newname_ = oldname_ + std::to_string(namecounter_);
    // The largest value is still used once; the flag then stops the search, as a further increment
    // would wrap to 0 and repeat old candidates.
    if (namecounter_ == std::numeric_limits<uint32_t>::max())
        namesexhausted_ = true;
    else
        ++namecounter_;
    return true;
}

bool CTvx_SW_Node::ChangeNewID() {
    // At the largest value the last new id stays as it is, since an increment would wrap to 0.
    if (idcounter_ == std::numeric_limits<uint32_t>::max()) return false;
    newid_ = ++idcounter_;
    return true;
}

namespace {

// A linear walk in list order, so among records with equal keys the earliest one wins.
template <class Match>
CTvx_SW_Node* find_record(const CTvx_SW_Nodes& list, Match&& match) {
    for (CTvx_SW_Node* n = list.GetFirst(); n; n = n->GetNext())
        if (match(*n)) return n;
    return nullptr;
}

}  // namespace

// Get searches by what the object was called before the merge, which is how references are
// translated; Check searches by what it is called now. Both compare names with case.
CTvx_SW_Node* CTvx_SW_Nodes::Get(const char* name) const {
    if (!name) return nullptr;
    return find_record(*this, [name](const CTvx_SW_Node& n) { return std::strcmp(n.GetOldName(), name) == 0; });
}

CTvx_SW_Node* CTvx_SW_Nodes::Check(const char* name) const {
    if (!name) return nullptr;
    return find_record(*this, [name](const CTvx_SW_Node& n) { return std::strcmp(n.GetNewName(), name) == 0; });
}

CTvx_SW_Node* CTvx_SW_Nodes::Get(uint32_t id) const {
    return find_record(*this, [id](const CTvx_SW_Node& n) { return n.GetOldID() == id; });
}

CTvx_SW_Node* CTvx_SW_Nodes::Check(uint32_t id) const {
    return find_record(*this, [id](const CTvx_SW_Node& n) { return n.GetNewID() == id; });
}

// ---- instances ----

CTvx_SubWorldInstance::~CTvx_SubWorldInstance() {
    // Reverse order of the lists, as the records were made.
    CTvx_SW_Nodes* lists[] = {&sprites,  &subworlds, &actions,   &events,    &tooltips,
                              &expressions, &sounds, &scenegraphnodes, &materials, &textures};
    for (CTvx_SW_Nodes* list : lists)
        while (SWlistnode* n = list->getfirst()) list->remove(n);
}

namespace {

// The engine node a merged scene-graph node is bound to, or none.
CTvx_Node* engine_node(const CTvx_SW_Node* record) {
    // The cast is unchecked, so only records from a scenegraphnodes list may be passed in.
    SWmovable* node = tvx::nodes::as_movable(static_cast<const CTvx_SW_SceneGraphNode*>(record)->GetObject());
    return node ? node->getmesh() : nullptr;
}

}  // namespace

void CTvx_SubWorldInstance::Hide(bool all) {
    for (CTvx_SubWorldInstance* i = this; i; i = all ? i->GetNext() : nullptr) {
        // An instance already hidden must be skipped: a second pass would save the flag the first
        // one set, and UnHide would then leave every node hidden.
        if (i->hidden_) continue;
        i->hidden_ = true;
        for (CTvx_SW_Node* r = i->scenegraphnodes.GetFirst(); r; r = r->GetNext())
            if (CTvx_Node* engine = engine_node(r)) {
                // The flag has to be saved before it is overwritten. A node that was hidden before
                // the merge's hide thus stays hidden after UnHide.
                static_cast<CTvx_SW_SceneGraphNode*>(r)->savedhidden = engine->GetHiddenFlag();
                engine->SetHiddenFlag(true, true);
            }
    }
}

void CTvx_SubWorldInstance::UnHide(bool all) {
    for (CTvx_SubWorldInstance* i = this; i; i = all ? i->GetNext() : nullptr) {
        // The saved flags mean something only after a Hide, so an instance that is showing is left
        // alone.
        if (!i->hidden_) continue;
        i->hidden_ = false;
        for (CTvx_SW_Node* r = i->scenegraphnodes.GetFirst(); r; r = r->GetNext())
            if (CTvx_Node* engine = engine_node(r))
                engine->SetHiddenFlag(static_cast<CTvx_SW_SceneGraphNode*>(r)->savedhidden, true);
    }
}

// ---- definitions ----

CTvx_SubWorld::CTvx_SubWorld() : header_(std::make_unique<CTvx_Header>()) {}

CTvx_SubWorld::~CTvx_SubWorld() {
    // The list member still holds its instances while this body runs, so they can be counted off
    // here. The counter pointed to must outlive the definition or be detached first with
    // SetTally(nullptr).
    if (tally_) *tally_ -= uint32_t(instances_.getnumelements());
}

void CTvx_SubWorld::SetTally(uint32_t* tally) {
    // Counts the listed instances rather than instancecount_, which CreateNewInstance does not
    // raise. With 3 instances, an old tally of 5 drops to 2 and a new one of 1 rises to 4; setting
    // the same tally again changes nothing.
    const auto count = uint32_t(instances_.getnumelements());
    if (tally_) *tally_ -= count;
    tally_ = tally;
    if (tally_) *tally_ += count;
}

void CTvx_SubWorld::SetName(const char* name) { name_ = tvx::copy_text(name); }
void CTvx_SubWorld::SetUrl(const char* url) { url_ = tvx::copy_text(url); }
void CTvx_SubWorld::SetFilename(const char* name) { filename_ = tvx::copy_text(name); }

bool CTvx_SubWorld::Load(CTvx_HunkFile* file) {
    using tvx::fourcc;
    // The fields have no tags of their own, so the order of the reads below is the record's
    // layout.
    return tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("WRL1"); },
        [this](uint32_t, CTvx_HunkFile& sub) {
            // Each text is owned at once, so that a read that fails half-way leaks nothing.
            char* text = nullptr;
            sub.Get(text);
            name_.reset(text);
            // name_ owns the buffer now; a leftover pointer could end up owned by url_ as well and
            // be freed twice.
            text = nullptr;
            sub.Get(text);
            url_.reset(text);
            text = nullptr;
            sub.Get(text);
            filename_.reset(text);
            sub.Get(id_);
            uint8_t limit = 0;
            sub.Get(limit);
            limit_ = limit != 0;
            sub.Get(maxinstances_);
            return true;
        });
}

CTvx_SubWorldInstance* CTvx_SubWorld::CreateNewInstance() {
    auto* instance = new CTvx_SubWorldInstance();
    instances_.add(instance);
    // Only the tally follows the list here; instancecount_ is left to the caller.
    if (tally_) ++*tally_;
    current_ = instance;
    return instance;
}

// Compares addresses without reading through the argument.
bool CTvx_SubWorld::HasInstance(const CTvx_SubWorldInstance* instance) const {
    for (CTvx_SubWorldInstance* i = GetFirstInstance(); i; i = i->GetNext())
        if (i == instance) return true;
    return false;
}

void CTvx_SubWorld::RemoveInstance(CTvx_SubWorldInstance* instance) {
    if (!instance || !HasInstance(instance)) return;
    // Cleared before the instance goes, so that current_ never points at a removed one.
    if (current_ == instance) current_ = nullptr;
    instances_.remove(instance);
    if (tally_) --*tally_;
    // An instance can be listed without having been counted. Without the test 0 would wrap to
    // 4294967295, and a definition with its limit on would refuse new instances.
    if (instancecount_ > 0) --instancecount_;
    // Reached with no current instance, this falls back to the last one left, or to none when the
    // list is empty. A different current instance stays current.
    if (!current_) current_ = GetLastInstance();
}

bool CTvx_SubWorld::IsHidden() const {
    CTvx_SubWorldInstance* first = GetFirstInstance();
    return first && first->IsHidden();
}

CTvx_SubWorldInstance* CTvx_SubWorld::start_instance(bool all, bool fromLast) const {
    if (all || !fromLast) return GetFirstInstance();
    return GetLastInstance();
}

// One instance with all clear: the first whose mark is not yet `hidden`, searching forward, or
// with fromLast backward from the last.
template <class Apply>
void CTvx_SubWorld::choose(bool all, bool fromLast, bool hidden, Apply&& apply) {
    if (all) {
        // Only the first instance is passed on; the true makes its Hide or UnHide walk the rest.
        if (CTvx_SubWorldInstance* first = GetFirstInstance()) apply(first, true);
        return;
    }
    // With three instances of which the first is hidden, a forward hide marks the second. When
    // every instance already has the wanted mark, nothing happens.
    for (CTvx_SubWorldInstance* i = start_instance(false, fromLast); i;
         i = fromLast ? static_cast<CTvx_SubWorldInstance*>(i->previous) : i->GetNext())
        if (i->IsHidden() != hidden) {
            apply(i, false);
            return;
        }
}

void CTvx_SubWorld::Hide(bool all, bool fromLast) {
    choose(all, fromLast, true, [](CTvx_SubWorldInstance* i, bool onwards) { i->Hide(onwards); });
}

void CTvx_SubWorld::UnHide(bool all, bool fromLast) {
    choose(all, fromLast, false, [](CTvx_SubWorldInstance* i, bool onwards) { i->UnHide(onwards); });
}
