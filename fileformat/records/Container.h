// The base of every persistent object of a world: the container tree (children and attachments),
// class-id chains for type tests, linking with its announcements, and message delivery.
#pragma once

#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"

#include <cstdint>

class CTvx_ContainerBase;
class CTvx_HunkFile;

// Message numbers carried through the tree. There is no 1004.
namespace tvx {
constexpr int32_t kMsgLoaded = 1000;
constexpr int32_t kMsgInitialise = 1001;
constexpr int32_t kMsgTextureChanged = 1002;
constexpr int32_t kMsgBeforeRender = 1003;
constexpr int32_t kMsgAfterRender = 1005;
constexpr int32_t kMsgAttached = 1006;
constexpr int32_t kMsgDetaching = 1007;
constexpr int32_t kMsgChildrenLoaded = 1008;
constexpr int32_t kMsgAttachmentsLoaded = 1009;
constexpr int32_t kMsgHitResult = 1010;
// A subscription to this message number receives every message.
constexpr int32_t kMsgAll = 0;
}  // namespace tvx

class CTvx_Container {
public:
    CTvx_Container();
    // Removes the container's subscriptions and its file-index slots, then deletes its children
    // and then its attachments, each in list order. It does not unlink the container: whoever
    // deletes a linked container other than through its owner must Disconnect it first.
    virtual ~CTvx_Container();
    CTvx_Container(const CTvx_Container&) = delete;
    CTvx_Container& operator=(const CTvx_Container&) = delete;

    // Reads the record payload. This version is for classes that load only through Stream: it
    // feeds the payload to Stream in pieces through a memory buffer.
    virtual bool Load(CTvx_HunkFile* file);
    // The viewer writes no files.
    virtual bool Save(CTvx_HunkFile* file);
    // Progressive loading: `unread` bytes are buffered in `file` and not yet read, `buffered` have
    // arrived so far, `last` marks the final call. True when the object wants further calls.
    virtual bool Stream(CTvx_HunkFile* file, int32_t unread, int32_t buffered, bool last);
    virtual int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender);

    // Type and identity.
    bool AddID(uint32_t id);
    uint32_t GetID() const { return CTvx_PersistenceBase::GetID(id_chain_); }
    uint32_t GetID(int32_t levels) const { return CTvx_PersistenceBase::GetID(id_chain_, levels); }
    bool HasID(uint32_t id) const { return CTvx_PersistenceBase::HasID(id_chain_, id); }
    void SetPriority(int32_t priority) { priority_ = priority; }
    int32_t GetPriority() const { return priority_; }
    void SetSaveable(bool saveable) { saveable_ = saveable; }
    bool GetSaveable() const { return saveable_; }
    void SetFileIndex(int32_t index) { file_index_ = index; }
    int32_t GetFileIndex() const { return file_index_; }

    // Navigation.
    CTvx_ContainerBase* GetBase() const { return base_; }
    CTvx_Container* GetParent() const { return parent_; }
    CTvx_Container* GetChild() const { return first_child_; }
    CTvx_Container* GetAttached() const { return first_attachment_; }
    CTvx_Container* GetNext() const { return next_; }
    // The first member at or after the first child / first attachment / next member whose chain
    // has the id.
    CTvx_Container* GetChild(uint32_t id) const;
    CTvx_Container* GetAttached(uint32_t id) const;
    CTvx_Container* GetNext(uint32_t id) const;
    int32_t GetNumberOfChildren() const;
    int32_t GetNumberOfAttachments() const;
    // Pre-order successor (children, then next, then up) over the subtree of `root` and the members
    // that follow `root` in its list, never climbing above root's level. Attachments are not
    // visited. Null at the end.
    CTvx_Container* Enumerate(const CTvx_Container* root) const;

    // Linking. Each takes a chain: the given container and every member after it in its current
    // list; every container brought in is announced with 1006.
    void AddChild(CTvx_Container* chain);
    void Attach(CTvx_Container* chain);
    void Add(CTvx_Container* chain);
    void Insert(CTvx_Container* chain);
    // Inserts before the child at `position`; at or past the end it appends. The chain is
    // announced before it gets its new parent, so 1006 handlers still see the previous one.
    void InsertChild(CTvx_Container* chain, int32_t position);
    // Exchanges places (next, parent, children, attachments and base) with `other`, then announces
    // both children lists. Refused (false, nothing changed) for null, itself, adjacent members of
    // one list, or a container of its own subtree: those would link a list into a cycle.
    bool Replace(CTvx_Container* other);
    // Unlinks from the parent; true also when there is no parent. False (and the subtree loses its
    // base) when the parent's lists do not hold this container.
    bool Disconnect();
    // Sets the base of this container only / of this container and its whole subtree. A container
    // whose base changes first gives up the subscriptions it made in the tree it leaves.
    void SetBase(CTvx_ContainerBase* base);
    void SetContainerBase(CTvx_ContainerBase* base);

    // Record lists of the old file generations, and of classes that read nested records from
    // their own payload. LoadChildren / LoadAttachments read records until "END " (or the end of
    // the hunk) as children / attachments of this container, then send 1008 / 1009 to its own
    // handler; both answer true.
    bool LoadChildren(CTvx_HunkFile* file);
    bool LoadAttachments(CTvx_HunkFile* file);
    // One record of a list as a child / an attachment; false only at "END ".
    bool LoadChild(CTvx_HunkFile* file);
    bool LoadAttached(CTvx_HunkFile* file);
    // Reads one record into this container, whose tag the look-ahead holds: an old-generation
    // record (payload block, then in "0200" files its attachment and child lists), or a
    // generation-"0300" record (size, parent index, flags, payload; it links the container into
    // its base's tree by the parent index first). Answers the container's Load, false when a
    // "0300" record's parent names no container.
    bool LoadContainerOld(CTvx_HunkFile* file);
    bool LoadContainer(CTvx_HunkFile* file);

    // Messages; each answers false without a base.
    // To every container of the base's tree: a container, its attachments, its children, its next.
    bool BroadcastMessage(int32_t message, int32_t param, void* data);
    // To the base's matching subscribers, newest first; sender = this container.
    bool SubscriberBroadcastMessage(int32_t message, int32_t param, void* data);
    // Message 0 = every message; the sender's chain must have `class_id`.
    bool Subscribe(int32_t message, uint32_t class_id);
    void UnSubscribeAll();
    // A running number per own class id within the tree (0, 1, ...); 0 without a base.
    int32_t EnumerateContainer();

protected:
    // Deletes the children and then the attachments, each in list order. The tree root calls it
    // from its own destructor, while its subscriptions and tables are still alive.
    void DeleteMembers();

private:
    friend class CTvx_ContainerBase;

    void link_chain(CTvx_Container*& head, CTvx_Container* chain, CTvx_Container* parent);
    // Sets the base of this chain's containers and sends each 1006, walking as Enumerate does
    // with this container as root, up to `stop` (the first member not brought in).
    void announce(CTvx_ContainerBase* base, const CTvx_Container* stop = nullptr);
    // The slot (head pointer or a predecessor's next) that links `member` into this container's
    // child list, else its attachment list; null when neither holds it.
    CTvx_Container** link_to(CTvx_Container* member);
    // Delivers to this container and the members after it, each with its attachments, then its
    // children.
    void broadcast_list(int32_t message, int32_t param, void* data, CTvx_Container* sender);

    CTvx_ContainerBase* base_ = nullptr;
    CTvx_Container* parent_ = nullptr;
    CTvx_Container* first_attachment_ = nullptr;
    CTvx_Container* first_child_ = nullptr;
    CTvx_Container* next_ = nullptr;
    // The last child, as AddChild left it, so that a load of many records under one parent does
    // not walk the siblings for each; null (unknown) after any other change of the child list.
    CTvx_Container* last_child_ = nullptr;
    const CTvx_PersistenceBase::Entry* id_chain_ = nullptr;
    int32_t priority_ = 0;
    bool saveable_ = false;
    int32_t file_index_ = 0;
    // Subscriptions this container holds in its base's list: all of them are in base_, and a
    // container without any skips the list walk on removal.
    int32_t subscription_count_ = 0;
    // Set while DeleteMembers runs, so members being deleted by their owner can tell.
    bool deleting_members_ = false;
    // The tree root whose file-index table holds this container, and in how many slots: a
    // container deleted while registered takes itself out of the table, so no slot dangles.
    CTvx_ContainerBase* index_table_ = nullptr;
    int32_t index_slots_ = 0;
};

// A registry factory for a container class: answers the new object as its CTvx_Container part,
// which is what the loaders take back out of the untyped pointer.
template <class T>
void* tvx_container_factory() {
    return static_cast<CTvx_Container*>(new T());
}

// Defines the registry factory _TvxHidden<Class>Factory of a container class and registers it
// under its four-character tag when the program starts (the engine is linked whole, so every
// class so defined is known to the loader). Used once per class, at namespace scope.
#define TVX_CONTAINER_FACTORY(Class, tag)                                                         \
    void* _TvxHidden##Class##Factory() { return tvx_container_factory<Class>(); }                 \
    namespace {                                                                                   \
    [[maybe_unused]] const bool Class##_registered =                                              \
        GlobalPersistenceBase.AddFactory(::tvx::fourcc(tag), _TvxHidden##Class##Factory);         \
    }                                                                                             \
    static_assert(true, "")
