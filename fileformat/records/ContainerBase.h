// The root of a world's container tree and its loader: the world file's header check and its
// three record generations, the tree's message subscriptions, the load status and progress, and
// the table from file indices to containers.
#pragma once

#include "fileformat/records/Container.h"
#include "fileformat/records/LoadFault.h"
#include "fileformat/Limits.h"

#include <cstdint>
#include <vector>

class CTvx_File;
class CTvx_Stream;

namespace tvx {
// Load status of a tree root.
constexpr int32_t kStatusOk = 0;
constexpr int32_t kStatusNewerMinor = -1;   // loaded anyway
constexpr int32_t kStatusOutOfMemory = -11;  // set by the front end
constexpr int32_t kStatusReadError = -12;    // the file ended inside its header or a record, or did not open
constexpr int32_t kStatusNewerMajor = -13;   // nothing loaded
constexpr int32_t kStatusNotWorld = -14;     // wrong magic; nothing loaded
}  // namespace tvx

class CTvx_ContainerBase : public CTvx_Container {
public:
    CTvx_ContainerBase();
    // Frees the subscriptions and the file-index table, then destroys the tree.
    ~CTvx_ContainerBase() override;

    // Loads a world file: checks its clear header against the expected magic and version (each
    // four ASCII characters as a little-endian value, e.g. "TvxF" and "0940"), then creates,
    // links and loads an object for every record. Answers the status when the header is refused
    // or the file ends inside its header or a record, else 0 for generation "0300" and 1 for the
    // old ones.
    int32_t Load(CTvx_File* file, uint32_t version, uint32_t magic);
    // The same over a file on disk (status -12 when it cannot be opened) or a download pipe;
    // progress is counted in this root.
    int32_t Load(const char* path, uint32_t version, uint32_t magic);
    int32_t Load(CTvx_Stream* pipe, uint32_t version, uint32_t magic);
    using CTvx_Container::Load;

    // The save side does nothing in the viewer.
    void StopSave() {}
    int32_t GetTotLen() const { return 0; }
    int32_t GetTotPos() const { return 0; }

    int32_t GetStatus() const { return status_; }
    void SetStatus(int32_t status) { status_ = status; }
    // Forms that tolerate a missing world (status 0; setting does nothing).
    static int32_t GetStatus(const CTvx_ContainerBase* base) { return base ? base->status_ : 0; }
    static void SetStatus(CTvx_ContainerBase* base, int32_t status) {
        if (base) base->status_ = status;
    }
    // Why the last load failed: the header's verdict, or the first fault of its reader (the
    // record and byte where the file ended); empty while the load succeeded.
    const tvx::LoadFault& GetFault() const { return fault_; }
    // For a failure found outside the loader (memory running out): kept unless one was already.
    void SetFault(const tvx::LoadFault& fault) {
        if (!fault_) fault_ = fault;
    }
    uint32_t GetLoadFileVersion() const { return load_file_version_; }
    bool GetIsLoading() const { return loading_; }
    // The fraction of the file consumed, at most 0.99 while loading; 0 again once a load of known
    // length has ended (1 when the length is unknown).
    float GetLoadProgress() const;

    // File indices: the root is 0, records count from 1 in file order.
    int32_t GetFileIndexIncrement();
    // Stores a container (null allowed) in slot `index`, growing the table to 2 * index + 2 slots
    // when it is too small. Negative indices and those past tvx::limits::kMaxFileIndex are
    // ignored. A container is held by one root's table at a time; registering it here takes it
    // out of another root's table. Deleting a registered container clears its slots.
    void RegisterFileIndex(int32_t index, CTvx_Container* container);
    void UnRegisterFileIndex(int32_t index);
    // Null for an index outside the table.
    CTvx_Container* GetContainerByFileIndex(int32_t index) const;
    // Links `container` under the container of `index`, as an attachment (`attach`) or a child.
    // False, and nothing linked, when the index names no container, names the container itself or
    // one of its subtree, or lies tvx::limits::kMaxTreeDepth levels deep.
    bool AttachByFileIndex(CTvx_Container* container, int32_t index, bool attach);

private:
    friend class CTvx_Container;

    struct Subscription {
        int32_t message;
        uint32_t class_id;
        CTvx_Container* subscriber;  // null once removed during a delivery, until the sweep
    };
    struct ClassCounter {
        uint32_t id;
        int32_t count;
    };

    enum class TagRead { Tag, End, Failed };

    int32_t load_world(CTvx_File* file, const CTvx_Stream* pipe, uint32_t version, uint32_t magic);
    // The body of an old-generation file: one LZ stream of nested record lists. Answers true.
    bool load_old_generation(CTvx_HunkFile& top, CTvx_File* file, bool& body_failed);
    // The flat record sequence of generation "0300". False when the file ended inside a record.
    bool load_records(CTvx_HunkFile& top, CTvx_File* file);
    static TagRead read_tag(CTvx_HunkFile& top, uint32_t& tag);
    // Sets the status and the fault when a load cannot go on, and answers the status.
    int32_t fail(int32_t status, tvx::FaultReason reason, int64_t offset = -1);
    // Empties the file-index table, telling the containers it held.
    void clear_file_index_table();
    // Drops one slot's hold on `c`.
    void release_slot(CTvx_Container* c);
    // Clears every slot that holds `c` (it is being deleted or registered elsewhere).
    void forget_file_index(CTvx_Container* c);

    void add_subscription(int32_t message, uint32_t class_id, CTvx_Container* subscriber);
    void remove_subscriptions(CTvx_Container* subscriber);
    void deliver_to_subscribers(int32_t message, int32_t param, void* data, CTvx_Container* sender);
    int32_t next_enumeration(uint32_t id);

    int32_t status_ = 0;
    tvx::LoadFault fault_;
    int32_t next_file_index_ = 1;
    // The table's capacity is file_index_table_.size().
    uint32_t load_file_version_ = 0;
    std::vector<CTvx_Container*> file_index_table_;
    std::vector<ClassCounter> class_counters_;
    // Oldest first, so delivery walks from the back; a delivery visits only the entries that
    // existed when it began.
    std::vector<Subscription> subscriptions_;
    int32_t total_length_ = 0;
    int32_t progress_ = 0;
    bool loading_ = false;
    // Deliveries in progress (they nest); removals are swept once none is running.
    int32_t delivering_ = 0;
    bool sweep_pending_ = false;
};
