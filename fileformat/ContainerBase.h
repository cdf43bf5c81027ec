// The root of a world's container tree: its own base, the tree's message subscriptions, the load
// status and the table from file indices to containers.
#pragma once

#include "fileformat/Container.h"

#include <cstdint>
#include <vector>

namespace tvx {
// A record may join a parent at most this many levels below the tree's top. Deleting a tree
// recurses once per level; a file can otherwise chain every record under the previous one.
constexpr int32_t kMaxTreeDepth = 512;
}  // namespace tvx

class CTvx_ContainerBase : public CTvx_Container {
public:
    CTvx_ContainerBase();
    // Frees the subscriptions and the file-index table, then destroys the tree.
    ~CTvx_ContainerBase() override;

    int32_t GetStatus() const { return status_; }
    void SetStatus(int32_t status) { status_ = status; }
    // Forms that tolerate a missing world (status 0; setting does nothing).
    static int32_t GetStatus(const CTvx_ContainerBase* base) { return base ? base->status_ : 0; }
    static void SetStatus(CTvx_ContainerBase* base, int32_t status) {
        if (base) base->status_ = status;
    }
    uint32_t GetLoadFileVersion() const { return load_file_version_; }
    bool GetIsLoading() const { return loading_; }

    // File indices: the root is 0, records count from 1 in file order.
    int32_t GetFileIndexIncrement();
    // Stores a container (null allowed) in slot `index`, growing the table to 2 * index + 2 slots
    // when it is too small. Negative indices are ignored.
    void RegisterFileIndex(int32_t index, CTvx_Container* container);
    void UnRegisterFileIndex(int32_t index);
    // Null for an index outside the table.
    CTvx_Container* GetContainerByFileIndex(int32_t index) const;
    // Links `container` under the container of `index`, as an attachment (`attach`) or a child.
    // False, and nothing linked, when the index names no container, names the container itself or
    // one of its subtree, or lies tvx::kMaxTreeDepth levels deep.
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

    void add_subscription(int32_t message, uint32_t class_id, CTvx_Container* subscriber);
    void remove_subscriptions(CTvx_Container* subscriber);
    void deliver_to_subscribers(int32_t message, int32_t param, void* data, CTvx_Container* sender);
    int32_t next_enumeration(uint32_t id);

    int32_t status_ = 0;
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
