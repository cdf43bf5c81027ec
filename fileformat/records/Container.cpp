// Container tree: linking and announcing, navigation, whole-tree and subscriber delivery.
#include "fileformat/records/Container.h"

#include "fileformat/records/ContainerBase.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"

#include "fileformat/io/Bytes.h"

#include <cassert>
#include <utility>

namespace {

using namespace tvx::records;

// Piece size of the default Load: how much of a record reaches Stream at a time.
constexpr int32_t kDefaultLoadPiece = 500;

CTvx_Container* first_with_id(CTvx_Container* c, uint32_t id) {
    while (c && !c->HasID(id)) c = c->GetNext();
    return c;
}

int32_t count_list(const CTvx_Container* c) {
    int32_t n = 0;
    for (; c; c = c->GetNext()) ++n;
    return n;
}

CTvx_Container* last_of(CTvx_Container* c) {
    while (c->GetNext()) c = c->GetNext();
    return c;
}

// Containers from `c` up to the top of its tree, `c` included; stops counting past the limit.
int32_t levels_to_top(const CTvx_Container* c) {
    int32_t levels = 0;
    for (; c && levels <= tvx::limits::kMaxTreeDepth; c = c->GetParent()) ++levels;
    return levels;
}

// One record of an old-generation list, linked under `owner` as a child or an attachment.
bool load_list_member(CTvx_Container* owner, CTvx_HunkFile* file, bool attach) {
    if (!file) return false;
    const uint32_t tag = file->PeekType();
    if (tag == kEndTag) return false;
    // Old lists nest: the innermost record being read is the one a fault names.
    file->SetRecordTag(tag);
    // Lists nest inside records, so a file can nest them as deep as it has bytes; below the
    // tree's depth limit a record is passed over like one of an unknown kind, which also keeps
    // this recursion off the end of the stack.
    CTvx_Container* object = nullptr;
    if (levels_to_top(owner) <= tvx::limits::kMaxTreeDepth)
        object = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tag));
    if (!object) {
        file->SkipType();
        const int blocks = file->GetVersion() == kVersion0200 ? 3 : 1;
        for (int i = 0; i < blocks; ++i) file->SkipHunk();
        return true;
    }
    if (attach)
        owner->Attach(object);
    else
        owner->AddChild(object);
    object->LoadContainerOld(file);
    // Subscribers hear of the record only now, after its own lists: its children first.
    object->SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    return true;
}

}  // namespace

CTvx_Container::CTvx_Container() : id_chain_(GlobalPersistenceBase.RootEntry()) {}

CTvx_Container::~CTvx_Container() {
    // Owners delete their members; anyone else must Disconnect first, or the parent keeps a
    // dangling link.
    assert(parent_ == nullptr || parent_->deleting_members_);
    UnSubscribeAll();
    // A later record naming this container's file index must find nothing, not freed memory.
    // Members clear their own slots as they go.
    if (index_table_) index_table_->forget_file_index(this);
    DeleteMembers();
}

void CTvx_Container::DeleteMembers() {
    // Each member is taken off its list before it is deleted, so a destructor that unlinks a
    // sibling cannot leave this loop holding a stale pointer.
    deleting_members_ = true;
    last_child_ = nullptr;
    while (CTvx_Container* c = first_child_) {
        first_child_ = c->next_;
        delete c;
    }
    while (CTvx_Container* c = first_attachment_) {
        first_attachment_ = c->next_;
        delete c;
    }
    last_child_ = nullptr;
    deleting_members_ = false;
}

bool CTvx_Container::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    // The record is fed to Stream as it would arrive progressively: piece by piece into a memory
    // buffer that Stream reads through its own hunk file.
    CTvx_FileBuffer buffer;
    CTvx_HunkFile writer(&buffer, true);
    CTvx_HunkFile reader(&buffer, false);
    unsigned char piece[kDefaultLoadPiece];
    while (file->IsError() == 0) {
        // Only what Get answered: it zero-fills the rest of the piece at the end of the record.
        const int32_t got = file->Get(piece, kDefaultLoadPiece);
        if (got > 0) writer.Put(piece, got);
        const int32_t unread = buffer.GetContentSize() - buffer.GetReadPos();
        if (unread > 0) Stream(&reader, unread, buffer.GetContentSize(), false);
        // A source that delivers nothing yet reports no end must not hold the loop forever.
        if (got <= 0 && file->IsError() == 0) break;
    }
    Stream(&reader, buffer.GetContentSize() - buffer.GetReadPos(), buffer.GetContentSize(), true);
    return true;
}

bool CTvx_Container::Save(CTvx_HunkFile*) { return false; }

bool CTvx_Container::Stream(CTvx_HunkFile*, int32_t, int32_t, bool) { return false; }

int32_t CTvx_Container::MessageHandler(int32_t, int32_t, void*, CTvx_Container*) { return 0; }

// ---- record reading ----

bool CTvx_Container::LoadChildren(CTvx_HunkFile* file) {
    // Every record consumes at least its tag, so the list ends with its bytes.
    tvx::walk_records(file, [&](uint32_t) {
        LoadChild(file);
        return tvx::RecordStep::Read;
    });
    MessageHandler(tvx::kMsgChildrenLoaded, 0, nullptr, this);
    return true;
}

bool CTvx_Container::LoadAttachments(CTvx_HunkFile* file) {
    tvx::walk_records(file, [&](uint32_t) {
        LoadAttached(file);
        return tvx::RecordStep::Read;
    });
    MessageHandler(tvx::kMsgAttachmentsLoaded, 0, nullptr, this);
    return true;
}

bool CTvx_Container::LoadChild(CTvx_HunkFile* file) { return load_list_member(this, file, false); }

bool CTvx_Container::LoadAttached(CTvx_HunkFile* file) { return load_list_member(this, file, true); }

bool CTvx_Container::LoadContainerOld(CTvx_HunkFile* file) {
    if (!file) return false;
    file->SkipType();
    bool loaded = false;
    {
        CTvx_HunkFile payload(file);
        loaded = Load(&payload);
        if (loaded) MessageHandler(tvx::kMsgLoaded, 0, nullptr, this);
    }
    const bool lists = file->GetVersion() == kVersion0200;
    if (!loaded) {
        // The two list blocks follow whatever the payload held; left unread they would be
        // taken for the next records of the enclosing list.
        if (lists) {
            file->SkipHunk();
            file->SkipHunk();
        }
        return false;
    }
    if (!lists) return true;
    bool ok = false;
    {
        CTvx_HunkFile attachments(file);
        ok = LoadAttachments(&attachments);
    }
    if (!ok) return false;
    CTvx_HunkFile children(file);
    return LoadChildren(&children);
}

bool CTvx_Container::LoadContainer(CTvx_HunkFile* file) {
    if (!file) return false;
    if (file->GetVersion() < kVersion0300) return LoadContainerOld(file);
    file->SkipType();
    CTvx_HunkFile record(file);
    int32_t parent_index = 0;
    uint8_t flags = 0;
    record.Get(parent_index);
    record.Get(flags);
    CTvx_HunkFile payload(&record, char(flags & kFlagCompression));
    // A record joins an earlier record: an index at or after its own would be itself or nothing
    // yet, and linking a container under itself would make the tree a cycle.
    const bool earlier = file_index_ <= 0 || parent_index < file_index_;
    if (!earlier || !base_ || !base_->AttachByFileIndex(this, parent_index, (flags & kFlagAttachment) != 0))
        return false;
    const bool loaded = Load(&payload);
    if (loaded) {
        MessageHandler(tvx::kMsgLoaded, 0, nullptr, this);
        SubscriberBroadcastMessage(tvx::kMsgLoaded, 0, nullptr);
    }
    return loaded;
}

// ---- type and identity ----

bool CTvx_Container::AddID(uint32_t id) {
    const CTvx_PersistenceBase::Entry* entry = GlobalPersistenceBase.RegisterIDEntry(id_chain_, id);
    if (!entry) return false;
    id_chain_ = entry;
    return true;
}

// ---- navigation ----

CTvx_Container* CTvx_Container::GetChild(uint32_t id) const { return first_with_id(first_child_, id); }

CTvx_Container* CTvx_Container::GetAttached(uint32_t id) const {
    return first_with_id(first_attachment_, id);
}

CTvx_Container* CTvx_Container::GetNext(uint32_t id) const { return first_with_id(next_, id); }

int32_t CTvx_Container::GetNumberOfChildren() const { return count_list(first_child_); }

int32_t CTvx_Container::GetNumberOfAttachments() const { return count_list(first_attachment_); }

CTvx_Container* CTvx_Container::Enumerate(const CTvx_Container* root) const {
    if (first_child_) return first_child_;
    // Members at root's level share root's parent; the walk never climbs past them.
    const CTvx_Container* top = root ? root->parent_ : nullptr;
    for (const CTvx_Container* c = this; c; c = c->parent_) {
        if (c->next_) return c->next_;
        if (c->parent_ == top) return nullptr;
    }
    return nullptr;
}

// ---- linking ----

void CTvx_Container::announce(CTvx_ContainerBase* base, const CTvx_Container* stop) {
    // Pre-order over the chain's children subtrees only: attachments get their base with their
    // owner but are not announced.
    for (CTvx_Container* c = this; c && c != stop; c = c->Enumerate(this)) {
        c->SetContainerBase(base);
        c->MessageHandler(tvx::kMsgAttached, 0, nullptr, c);
        c->SubscriberBroadcastMessage(tvx::kMsgAttached, 0, nullptr);
    }
}

void CTvx_Container::link_chain(CTvx_Container*& head, CTvx_Container* chain, CTvx_Container* parent) {
    for (CTvx_Container* c = chain; c; c = c->next_) c->parent_ = parent;
    if (head)
        last_of(head)->next_ = chain;
    else
        head = chain;
}

void CTvx_Container::AddChild(CTvx_Container* chain) {
    if (!chain || chain == this) return;
    for (CTvx_Container* c = chain; c; c = c->next_) c->parent_ = this;
    CTvx_Container* tail = last_child_ && !last_child_->next_ ? last_child_ : first_child_ ? last_of(first_child_) : nullptr;
    if (tail)
        tail->next_ = chain;
    else
        first_child_ = chain;
    last_child_ = last_of(chain);
    chain->announce(base_);
}

void CTvx_Container::Attach(CTvx_Container* chain) {
    if (!chain || chain == this) return;
    link_chain(first_attachment_, chain, this);
    chain->announce(base_);
}

void CTvx_Container::Add(CTvx_Container* chain) {
    if (!chain || chain == this) return;
    for (CTvx_Container* c = chain; c; c = c->next_) c->parent_ = parent_;
    if (parent_) parent_->last_child_ = nullptr;
    last_of(this)->next_ = chain;
    chain->announce(base_);
}

void CTvx_Container::Insert(CTvx_Container* chain) {
    if (!chain || chain == this) return;
    for (CTvx_Container* c = chain; c; c = c->next_) c->parent_ = parent_;
    if (parent_) parent_->last_child_ = nullptr;
    CTvx_Container* const following = next_;
    last_of(chain)->next_ = following;
    next_ = chain;
    // The members that now follow the chain were in the tree already.
    chain->announce(base_, following);
}

void CTvx_Container::InsertChild(CTvx_Container* chain, int32_t position) {
    if (!chain || chain == this) return;
    // Announced first: a 1006 handler of the inserted container still sees its previous parent,
    // which stored worlds' handlers have always seen.
    chain->announce(base_);
    for (CTvx_Container* c = chain; c; c = c->next_) c->parent_ = this;
    last_child_ = nullptr;
    CTvx_Container** slot = &first_child_;
    for (int32_t i = 0; i < position && *slot; ++i) slot = &(*slot)->next_;
    last_of(chain)->next_ = *slot;
    *slot = chain;
}

CTvx_Container** CTvx_Container::link_to(CTvx_Container* member) {
    for (CTvx_Container** s = &first_child_; *s; s = &(*s)->next_)
        if (*s == member) return s;
    for (CTvx_Container** s = &first_attachment_; *s; s = &(*s)->next_)
        if (*s == member) return s;
    return nullptr;
}

bool CTvx_Container::Replace(CTvx_Container* other) {
    if (!other || other == this) return false;
    // Exchanging the next links of neighbours, or of a container and one of its descendants,
    // would make a list or the tree a cycle.
    if (next_ == other || other->next_ == this) return false;
    for (const CTvx_Container* p = other->parent_; p; p = p->parent_)
        if (p == this) return false;
    for (const CTvx_Container* p = parent_; p; p = p->parent_)
        if (p == other) return false;

    // Both slots are found before either is rewritten: with a common parent the second search
    // would otherwise find the link just redirected.
    for (CTvx_Container* c : {parent_, other->parent_, this, other})
        if (c) c->last_child_ = nullptr;
    CTvx_Container** mine = parent_ ? parent_->link_to(this) : nullptr;
    CTvx_Container** theirs = other->parent_ ? other->parent_->link_to(other) : nullptr;
    if (mine) *mine = other;
    if (theirs) *theirs = this;

    std::swap(next_, other->next_);
    std::swap(parent_, other->parent_);
    std::swap(first_attachment_, other->first_attachment_);
    std::swap(first_child_, other->first_child_);
    // Through SetBase, so that a container leaving a tree gives up the subscriptions it holds
    // there: a replaced container is usually deleted next, and its destructor could no longer
    // reach them.
    CTvx_ContainerBase* my_base = base_;
    SetBase(other->base_);
    other->SetBase(my_base);

    for (CTvx_Container* c = first_child_; c; c = c->next_) c->parent_ = this;
    for (CTvx_Container* c = first_attachment_; c; c = c->next_) c->parent_ = this;
    for (CTvx_Container* c = other->first_child_; c; c = c->next_) c->parent_ = other;
    for (CTvx_Container* c = other->first_attachment_; c; c = c->next_) c->parent_ = other;

    if (first_child_) first_child_->announce(base_);
    if (other->first_child_) other->first_child_->announce(other->base_);
    return true;
}

bool CTvx_Container::Disconnect() {
    if (!parent_) return true;
    if (base_) {
        SubscriberBroadcastMessage(tvx::kMsgDetaching, 0, this);
        UnSubscribeAll();
    }
    parent_->last_child_ = nullptr;
    if (CTvx_Container** slot = parent_->link_to(this)) {
        *slot = next_;
        parent_ = nullptr;
        next_ = nullptr;
        return true;
    }
    // The parent does not hold it: cut the subtree off its tree but keep the parent, as the
    // stored state was.
    SetContainerBase(nullptr);
    next_ = nullptr;
    return false;
}

void CTvx_Container::SetBase(CTvx_ContainerBase* base) {
    // All of a container's subscriptions live in its current base; they are removed there before
    // the container leaves it, so none outlives the container or points into a foreign tree.
    if (base != base_ && subscription_count_ > 0) base_->remove_subscriptions(this);
    base_ = base;
}

void CTvx_Container::SetContainerBase(CTvx_ContainerBase* base) {
    SetBase(base);
    for (CTvx_Container* c = first_child_; c; c = c->next_) c->SetContainerBase(base);
    for (CTvx_Container* c = first_attachment_; c; c = c->next_) c->SetContainerBase(base);
}

// ---- messages ----

void CTvx_Container::broadcast_list(int32_t message, int32_t param, void* data, CTvx_Container* sender) {
    for (CTvx_Container* c = this; c; c = c->next_) {
        c->MessageHandler(message, param, data, sender);
        if (c->first_attachment_) c->first_attachment_->broadcast_list(message, param, data, sender);
        if (c->first_child_) c->first_child_->broadcast_list(message, param, data, sender);
    }
}

bool CTvx_Container::BroadcastMessage(int32_t message, int32_t param, void* data) {
    if (!base_) return false;
    base_->broadcast_list(message, param, data, this);
    return true;
}

bool CTvx_Container::SubscriberBroadcastMessage(int32_t message, int32_t param, void* data) {
    if (!base_) return false;
    base_->deliver_to_subscribers(message, param, data, this);
    return true;
}

bool CTvx_Container::Subscribe(int32_t message, uint32_t class_id) {
    if (!base_) return false;
    base_->add_subscription(message, class_id, this);
    return true;
}

void CTvx_Container::UnSubscribeAll() {
    if (base_ && subscription_count_ > 0) base_->remove_subscriptions(this);
}

int32_t CTvx_Container::EnumerateContainer() {
    if (!base_) return 0;
    return base_->next_enumeration(GetID());
}
