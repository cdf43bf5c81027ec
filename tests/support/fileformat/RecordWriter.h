// Test-only writer of world-file record layers: generation "0300" records, the old generations'
// nested record lists, interleaved "MSTR" payloads, and a planner that predicts the file index
// the loader gives every record. It never calls product code.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/Encoders.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <variant>
#include <vector>

namespace tvxtest {

// Where a record's bytes lie: [begin, end) in the body (or in the decoded body of old files).
struct ByteRange {
    size_t begin = 0;
    size_t end = 0;
};

// ---- generation "0300" ----

// One record: tag, n (the bytes after the n field), parent index, flags (bit 7 attachment,
// bits 0-6 compression), payload compressed as flagged. The optional fields write raw values
// instead, for broken records.
struct Record {
    uint32_t tag = 0;
    int32_t parent = 0;
    bool attach = false;
    int compression = 0;  // 0 none, 1 LZ, 2 RLE32, 3 RLE8 over LZ; others are stored as is
    Bytes payload;        // as the object reads it

    std::optional<int32_t> size;   // n as written (default: 5 + stored payload bytes)
    std::optional<uint8_t> flags;  // the flags byte as written
    std::optional<Bytes> stored;   // the payload bytes as written (default: compressed payload)

    Bytes bytes() const;
};

// A record carried in an interleaved stream: tag, size (not used by the reader), parent index,
// flags, payload as stored (the compression bits are not used).
struct EmbeddedRecord {
    uint32_t tag = 0;
    int32_t parent = 0;
    bool attach = false;
    Bytes payload;
    std::optional<int32_t> size;   // default: 5 + payload bytes
    std::optional<uint8_t> flags;  // default: the attachment bit

    Bytes bytes() const;
};

// The payload of an "MSTR" record: a stream count, then packets (stream number, length, bytes).
// Each stream carries one embedded record's bytes, sent in the packets the test asks for.
class MultiStreamPayload {
public:
    explicit MultiStreamPayload(int32_t stream_count);

    // The record that stream s carries.
    MultiStreamPayload& stream(int32_t s, const EmbeddedRecord& record);
    // A packet with the next n bytes of stream s's record (as many as are left).
    MultiStreamPayload& packet(int32_t s, size_t n);
    // A packet with all that is left of stream s.
    MultiStreamPayload& rest(int32_t s);
    // An end packet (length 0, or the given length <= 0).
    MultiStreamPayload& end(int32_t s, int32_t length = 0);
    // Every stream's remaining bytes in pieces of `piece`, streams taking turns in number
    // order, then an end packet for each stream.
    MultiStreamPayload& interleave(size_t piece);
    // A packet as given: stream number, length word and the bytes that follow, whatever their
    // number (for broken payloads).
    MultiStreamPayload& raw_packet(int32_t s, int32_t length, std::span<const uint8_t> data);
    MultiStreamPayload& raw(std::span<const uint8_t> data);

    const Bytes& bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
    std::map<int32_t, std::pair<Bytes, size_t>> streams_;  // record bytes and how many are sent
};

// The body of a generation-"0300" file: records in order, optional "END ", raw bytes.
class RecordList {
public:
    // Appends a record; answers its number in the list (0, 1, ...).
    size_t add(const Record& record);
    // An "MSTR" record carrying the payload.
    size_t add_multistream(const MultiStreamPayload& payload, int32_t parent = 0, int compression = 0);
    RecordList& end();
    RecordList& raw(std::span<const uint8_t> data);

    const Bytes& bytes() const { return w_.bytes(); }
    size_t count() const { return records_.size(); }
    const Record& record(size_t k) const { return records_[k]; }
    ByteRange range(size_t k) const { return ranges_[k]; }
    // Items in file order, for the planner: a record number, or an "END ".
    const std::vector<std::optional<size_t>>& items() const { return items_; }

private:
    ByteWriter w_;
    std::vector<Record> records_;
    std::vector<ByteRange> ranges_;
    std::vector<std::optional<size_t>> items_;
};

// What the planner needs to know of the classes behind the tags.
struct PlanClasses {
    std::function<bool(uint32_t)> known;     // a factory exists ("MSTR" always has one)
    std::function<bool(uint32_t)> declines;  // the object's Stream answers false
};

// The file indices the loader gives a "0300" body's records, worked out from the numbering
// rules: every record takes the next index; inside "MSTR", a stream takes one when its first 13
// bytes are there (again on every packet while its tag has no factory), and every stream whose
// object declined streaming takes one more at the end. It also follows which containers are
// linked: a parent must be an earlier, linked record; "MSTR" goes after its load with everything
// linked below it. Streamed objects are taken to read every byte they are offered.
struct IndexPlan {
    std::vector<int32_t> record;  // per record of the list
    // Per (record number, stream number): the index its object was created with; absent when
    // it never was.
    std::map<std::pair<size_t, int32_t>, int32_t> embedded;
    std::set<int32_t> linked;  // indices whose containers are in the tree after the load
    int32_t next = 1;          // the index a following record would take

    int32_t of(size_t k, int32_t s) const;  // embedded index, -1 when never created
};

IndexPlan plan_indices(const RecordList& list, const PlanClasses& classes);

// ---- generations "0100" and "0200" ----

// One record of an old-generation list: tag, payload block, and in "0200" files an attachment
// block and a child block, each a list of records in the same layout.
struct OldRecord {
    uint32_t tag = 0;
    Bytes payload;
    std::vector<OldRecord> attachments;
    std::vector<OldRecord> children;
    bool end_attachments = false;  // close the attachment list with "END "
    bool end_children = false;
    std::optional<int32_t> payload_size;  // the payload block's size word as written
};

// A list of old-generation records ("0200": with the two list blocks), closed by "END " when
// asked. Appends to `ranges` the byte range of every record, in file order (a record before its
// attachments, those before its children), offset by `offset`.
Bytes old_list(const std::vector<OldRecord>& records, bool lists, bool end_tag,
               std::vector<ByteRange>* ranges = nullptr, size_t offset = 0);

// The body of an old-generation file: the list, LZ-compressed as one stream.
Bytes old_body(const std::vector<OldRecord>& records, bool lists, bool end_tag, LzMode mode = LzMode::Greedy);

}  // namespace tvxtest
