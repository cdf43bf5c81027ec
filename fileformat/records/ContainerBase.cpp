// Tree root: the world loader with its header check and record generations, subscriptions (safe
// against removal and addition during delivery), per-class counters and the file-index table.
#include "fileformat/records/ContainerBase.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/io/File.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/MultiStream.h"
#include "fileformat/records/Records.h"
#include "fileformat/io/Stream.h"

#include <algorithm>
#include <cstddef>

namespace {

using namespace tvx::records;

constexpr uint32_t kMultiStreamTag = tvx::fourcc("MSTR");
// The magic and the four version digits: the part of a world file that is not scrambled.
constexpr uint32_t kClearLength = 8;
// The progress fraction never reaches 1 while loading.
constexpr float kMaxProgress = 0.99f;

// Two version characters against two expected ones, as strings, of which only the first
// `arrived` (0 to 2) came: <0 or >0 once a character that came decides it, else 0.
int compare_digits(const uint8_t* file, const uint8_t* expected, int arrived = 2) {
    for (int i = 0; i < arrived; ++i)
        if (file[i] != expected[i]) return file[i] < expected[i] ? -1 : 1;
    return 0;
}

}  // namespace

CTvx_ContainerBase::CTvx_ContainerBase() {
    AddID(tvx::fourcc("CONB"));
    SetBase(this);
}

CTvx_ContainerBase::~CTvx_ContainerBase() {
    // Every subscriber in the list has this root as its base; once the list is gone they must not
    // look for it again when they are destroyed.
    for (Subscription& s : subscriptions_)
        if (s.subscriber) s.subscriber->subscription_count_ = 0;
    subscriptions_.clear();
    // Before the tree goes: its members must not look for slots in a table that is being freed.
    clear_file_index_table();
    // The tree goes while this object is still whole: members' destructors still reach their
    // base (to unsubscribe, or to send a message).
    DeleteMembers();
}

// ---- loading ----

int32_t CTvx_ContainerBase::Load(CTvx_File* file, uint32_t version, uint32_t magic) {
    return load_world(file, nullptr, version, magic);
}

int32_t CTvx_ContainerBase::Load(const char* path, uint32_t version, uint32_t magic) {
    CTvx_File file(path, "rb", kClearLength, &progress_);
    if (!file.IsOk()) return fail(tvx::kStatusReadError, tvx::FaultReason::kUnreadable);
    return load_world(&file, nullptr, version, magic);
}

int32_t CTvx_ContainerBase::Load(CTvx_Stream* pipe, uint32_t version, uint32_t magic) {
    CTvx_File file(pipe, kClearLength, &progress_);
    if (!file.IsOk()) return fail(tvx::kStatusReadError, tvx::FaultReason::kUnreadable);
    return load_world(&file, pipe, version, magic);
}

int32_t CTvx_ContainerBase::fail(int32_t status, tvx::FaultReason reason, int64_t offset) {
    status_ = status;
    fault_ = tvx::LoadFault{reason, 0, offset};
    loading_ = false;
    progress_ = -1;
    return status;
}

int32_t CTvx_ContainerBase::load_world(CTvx_File* file, const CTvx_Stream* pipe, uint32_t version,
                                       uint32_t magic) {
    // Keeps the interleaved-stream class (and its registration) in every program that loads.
    CTvx_MultiStream::Registered();

    // However the load ends (an allocation failure included), it is over afterwards. Declared
    // before the reader, so that the reader is closed first.
    struct Finish {
        CTvx_ContainerBase& base;
        ~Finish() {
            base.loading_ = false;
            base.progress_ = -1;
        }
    } finish{*this};
    CTvx_HunkFile top(file);
    loading_ = true;
    load_file_version_ = 0;
    fault_ = {};

    // The clear header. A file may end inside it: Get answers how many bytes came (the rest of
    // the array it sets to 0), and the check judges those bytes alone. A verdict they already
    // decide stands (a magic byte that differs, a newer major digit), whatever is missing;
    // otherwise what came is the start of a world file, cut short.
    uint8_t header[kClearLength] = {};
    const int32_t got = std::clamp(top.Get(header, int32_t(kClearLength)), 0, int32_t(kClearLength));
    uint8_t expected_magic[4];
    tvx::store_le32(expected_magic, magic);
    uint8_t expected[4];
    tvx::store_le32(expected, version);
    if (!std::equal(header, header + std::min(got, 4), expected_magic))
        return fail(tvx::kStatusNotWorld, tvx::FaultReason::kNotWorld, 0);
    const int major = compare_digits(header + 4, expected, std::clamp(got - 4, 0, 2));
    if (major > 0) return fail(tvx::kStatusNewerMajor, tvx::FaultReason::kNewerMajor, 4);
    if (got < int32_t(kClearLength)) return fail(tvx::kStatusReadError, tvx::FaultReason::kHeaderCut, got);
    // The minor digits count only within the same major version: "0150" is older than "0940".
    if (major == 0 && compare_digits(header + 6, expected + 2) > 0) status_ = tvx::kStatusNewerMinor;

    const uint32_t v = tvx::load_le32(header + 4);
    if (file) file->SetVersion(v);
    top.SetVersion(v);
    load_file_version_ = v;

    clear_file_index_table();
    next_file_index_ = 1;
    SetFileIndex(0);
    RegisterFileIndex(0, this);

    int32_t answer = 0;
    bool complete = true;
    // Below "0300" the body is one LZ stream of nested record lists.
    if (v < kVersion0300) {
        bool body_failed = false;
        answer = load_old_generation(top, file, body_failed) ? 1 : 0;
        // The body's records are read through its LZ view: a view that came up short inside a
        // record (its compressed data ended early or is corrupt) has failed the load as a file
        // cut short fails it.
        complete = top.IsError() != -1 && !body_failed;
    } else {
        complete = load_records(top, file);
    }
    // A file that ends inside its header or inside a record was cut short; a download that was
    // stopped on purpose was not, whatever it left unread.
    const bool header_cut = file && file->EndedInHeader();
    if (header_cut) complete = false;
    if (!complete && !(pipe && pipe->GetStopLoad())) {
        answer = status_ = tvx::kStatusReadError;
        if (header_cut)
            fault_ = tvx::LoadFault{tvx::FaultReason::kHeaderCut, 0, file->GetBytesArrived()};
        else if (top.GetCut())
            // A record refused earlier did not end the load; the cut did.
            fault_ = top.GetCut();
        else if (top.GetFault())
            fault_ = top.GetFault();
        else
            fault_ = tvx::LoadFault{tvx::FaultReason::kRecordUnreadable, 0, top.GetOffset()};
    }
    return answer;
}

bool CTvx_ContainerBase::load_old_generation(CTvx_HunkFile& top, CTvx_File* file, bool& body_failed) {
    CTvx_HunkFile body(&top, char(1));
    // The first tag makes the byte source read the preamble, which holds the total length.
    body.PeekType();
    total_length_ = file ? file->GetFileLength() : 0;
    const bool loaded = LoadChildren(&body);
    body_failed = body.IsError() == -1;
    return loaded;
}

CTvx_ContainerBase::TagRead CTvx_ContainerBase::read_tag(CTvx_HunkFile& top, uint32_t& tag) {
    if (top.IsError() != 0) return TagRead::Failed;
    // Between records: a tag cut short names no record yet.
    top.SetRecordTag(0);
    const int32_t before = top.GetPosition();
    if (top.Get(tag) == 1) {
        top.SetRecordTag(tag);
        return TagRead::Tag;
    }
    // Nothing at all after the last record ends the list as "END " does; part of a tag is a
    // file cut short.
    return top.GetPosition() == before ? TagRead::End : TagRead::Failed;
}

bool CTvx_ContainerBase::load_records(CTvx_HunkFile& top, CTvx_File* file) {
    uint32_t tag = 0;
    TagRead read = read_tag(top, tag);
    // The first tag has made the byte source read the preamble.
    total_length_ = file ? file->GetFileLength() : 0;
    for (; read == TagRead::Tag && tag != kEndTag; read = read_tag(top, tag)) {
        const int32_t index = GetFileIndexIncrement();
        auto* object = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tag));
        RegisterFileIndex(index, object);
        if (!object) {
            // No class for the tag: the record is consumed whole when its hunks close.
            CTvx_HunkFile record(&top);
            int32_t parent_index = 0;
            uint8_t flags = 0;
            record.Get(parent_index);
            record.Get(flags);
            CTvx_HunkFile payload(&record, char(flags & kFlagCompression));
            continue;
        }
        object->SetFileIndex(index);
        object->SetBase(this);
        object->LoadContainer(&top);
        if (!object->GetParent()) {
            // Its parent index named no container.
            UnRegisterFileIndex(index);
            delete object;
        } else if (object->GetID() == kMultiStreamTag) {
            // Its streams have created and linked their own objects; the carrier goes.
            object->Disconnect();
            delete object;
            UnRegisterFileIndex(index);
        }
    }
    return read != TagRead::Failed;
}

float CTvx_ContainerBase::GetLoadProgress() const {
    if (total_length_ <= 0) return progress_ == -1 ? 1.0f : 0.0f;
    const float fraction = float(progress_) / float(total_length_);
    return std::clamp(fraction, 0.0f, kMaxProgress);
}

// ---- subscriptions ----

void CTvx_ContainerBase::add_subscription(int32_t message, uint32_t class_id,
                                          CTvx_Container* subscriber) {
    // Appended behind any delivery in progress, which visits only the entries it started with:
    // a subscription made during a delivery is not served by it.
    subscriptions_.push_back(Subscription{message, class_id, subscriber});
    ++subscriber->subscription_count_;
}

void CTvx_ContainerBase::remove_subscriptions(CTvx_Container* subscriber) {
    subscriber->subscription_count_ = 0;
    if (delivering_ > 0) {
        // A delivery may be walking the list: blank the entries now, close the gaps once no
        // delivery runs, so indices stay valid and a removed subscriber is never called.
        for (Subscription& s : subscriptions_)
            if (s.subscriber == subscriber) s.subscriber = nullptr;
        sweep_pending_ = true;
        return;
    }
    std::erase_if(subscriptions_, [subscriber](const Subscription& s) { return s.subscriber == subscriber; });
}

void CTvx_ContainerBase::deliver_to_subscribers(int32_t message, int32_t param, void* data,
                                                CTvx_Container* sender) {
    struct Depth {
        CTvx_ContainerBase& base;
        explicit Depth(CTvx_ContainerBase& b) : base(b) { ++base.delivering_; }
        ~Depth() {
            if (--base.delivering_ == 0 && base.sweep_pending_) {
                base.sweep_pending_ = false;
                std::erase_if(base.subscriptions_, [](const Subscription& s) { return s.subscriber == nullptr; });
            }
        }
    } depth(*this);

    // Newest first. The entry is copied: a handler that subscribes may move the vector.
    for (size_t i = subscriptions_.size(); i-- > 0;) {
        const Subscription s = subscriptions_[i];
        if (!s.subscriber) continue;
        if (s.message != tvx::kMsgAll && s.message != message) continue;
        if (!sender->HasID(s.class_id)) continue;
        s.subscriber->MessageHandler(message, param, data, sender);
    }
}

int32_t CTvx_ContainerBase::next_enumeration(uint32_t id) {
    for (ClassCounter& c : class_counters_)
        if (c.id == id) return c.count++;
    class_counters_.push_back(ClassCounter{id, 1});
    return 0;
}

// ---- file-index table ----

int32_t CTvx_ContainerBase::GetFileIndexIncrement() {
    // Saturates: an index this large is never registered anyway.
    return next_file_index_ < INT32_MAX ? next_file_index_++ : INT32_MAX;
}

void CTvx_ContainerBase::RegisterFileIndex(int32_t index, CTvx_Container* container) {
    if (index < 0 || index > tvx::limits::kMaxFileIndex) return;
    const size_t slot = size_t(index);
    if (slot >= file_index_table_.size()) file_index_table_.resize(2 * slot + 2, nullptr);
    CTvx_Container*& entry = file_index_table_[slot];
    if (entry == container) return;
    if (entry) release_slot(entry);
    if (container && container->index_table_ != this) {
        if (container->index_table_) container->index_table_->forget_file_index(container);
        container->index_table_ = this;
    }
    entry = container;
    if (container) ++container->index_slots_;
}

void CTvx_ContainerBase::UnRegisterFileIndex(int32_t index) {
    if (index < 0 || size_t(index) >= file_index_table_.size()) return;
    CTvx_Container*& entry = file_index_table_[size_t(index)];
    if (entry) release_slot(entry);
    entry = nullptr;
}

void CTvx_ContainerBase::release_slot(CTvx_Container* c) {
    if (c->index_table_ != this) return;
    if (--c->index_slots_ <= 0) {
        c->index_slots_ = 0;
        c->index_table_ = nullptr;
    }
}

void CTvx_ContainerBase::forget_file_index(CTvx_Container* c) {
    if (c->index_table_ != this) return;
    // Usually the container sits in one slot, the index the loader gave it.
    const int32_t i = c->GetFileIndex();
    if (c->index_slots_ == 1 && i >= 0 && size_t(i) < file_index_table_.size() &&
        file_index_table_[size_t(i)] == c) {
        file_index_table_[size_t(i)] = nullptr;
    } else {
        for (CTvx_Container*& entry : file_index_table_)
            if (entry == c) entry = nullptr;
    }
    c->index_slots_ = 0;
    c->index_table_ = nullptr;
}

void CTvx_ContainerBase::clear_file_index_table() {
    for (CTvx_Container* c : file_index_table_) {
        if (c && c->index_table_ == this) {
            c->index_slots_ = 0;
            c->index_table_ = nullptr;
        }
    }
    file_index_table_.clear();
}

CTvx_Container* CTvx_ContainerBase::GetContainerByFileIndex(int32_t index) const {
    if (index < 0 || size_t(index) >= file_index_table_.size()) return nullptr;
    return file_index_table_[size_t(index)];
}

bool CTvx_ContainerBase::AttachByFileIndex(CTvx_Container* container, int32_t index, bool attach) {
    CTvx_Container* target = GetContainerByFileIndex(index);
    if (!target || !container) return false;
    // A record naming itself (or its own subtree) as parent would close a cycle; a chain of
    // records each naming the previous one would make a tree too deep to delete.
    int32_t depth = 0;
    for (const CTvx_Container* p = target; p; p = p->GetParent()) {
        if (p == container) return false;
        if (++depth > tvx::limits::kMaxTreeDepth) return false;
    }
    if (attach)
        target->Attach(container);
    else
        target->AddChild(container);
    return true;
}
