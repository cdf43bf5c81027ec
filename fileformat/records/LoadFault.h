// Why a load failed: the first fault a reader met, with the record it was reading and the byte
// of the file where it was noticed, so that a user, a bug report or a fuzz reproducer can say
// which rule an input broke. The status values stay as they are; this only names their cause.
#pragma once

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace tvx {

enum class FaultReason : uint8_t {
    kNone = 0,
    kHeaderCut,      // the file ended inside its header
    kNotWorld,       // the file does not begin with the world magic
    kNewerMajor,     // the file's major version is newer than this viewer's
    kSourceEnded,    // the file ended inside a record
    kOutOfMemory,    // the load ran out of memory
    kUnreadable,     // the file could not be opened
    // Refusals inside a record: the file may be whole, but a record's bytes broke a rule.
    kCountOverLimit,     // a count in a record is over its limit or over the bytes the record holds
    kRecordRefused,      // a record's reader stopped at contents it does not accept
    kCompressedEnded,    // the compressed data ended, or is corrupt, before the record's values
    kDecoderRefused,     // a decoder refused a record's encoded data
    kRecordUnreadable,   // a record could not be read, and its reader named no cause
};

inline const char* fault_text(FaultReason reason) {
    switch (reason) {
    case FaultReason::kNone: return "no fault";
    case FaultReason::kHeaderCut: return "the file ended inside its header";
    case FaultReason::kNotWorld: return "the file does not begin with the world magic";
    case FaultReason::kNewerMajor: return "the file's major version is newer than this viewer's";
    case FaultReason::kSourceEnded: return "the file ended inside a record";
    case FaultReason::kOutOfMemory: return "the load ran out of memory";
    case FaultReason::kUnreadable: return "the file could not be opened";
    case FaultReason::kCountOverLimit: return "a count in a record is over its limit";
    case FaultReason::kRecordRefused: return "a record's reader refused its contents";
    case FaultReason::kCompressedEnded: return "the compressed data ended early or is corrupt";
    case FaultReason::kDecoderRefused: return "a decoder refused a record's data";
    case FaultReason::kRecordUnreadable: return "a record could not be read";
    }
    return "unknown fault";
}

struct LoadFault {
    FaultReason reason = FaultReason::kNone;
    uint32_t tag = 0;     // the record being read, as its four characters; 0 outside any record
    int64_t offset = -1;  // byte of the file where the fault was noticed; -1 when unknown

    explicit operator bool() const { return reason != FaultReason::kNone; }
};

// The fault as one line of text, e.g. "the file ended inside a record (record "MESH", byte
// 1234)"; answers the length written, cut to fit `size` (which includes the terminator).
inline size_t describe(const LoadFault& fault, char* out, size_t size) {
    if (!out || size == 0) return 0;
    char where[64] = "";
    char tag[5] = {};
    for (int i = 0; i < 4; ++i) {
        const char c = char((fault.tag >> (8 * i)) & 0xFF);
        tag[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    if (fault.tag != 0 && fault.offset >= 0)
        std::snprintf(where, sizeof where, " (record \"%s\", byte %" PRId64 ")", tag, fault.offset);
    else if (fault.tag != 0)
        std::snprintf(where, sizeof where, " (record \"%s\")", tag);
    else if (fault.offset >= 0)
        std::snprintf(where, sizeof where, " (byte %" PRId64 ")", fault.offset);
    const int n = std::snprintf(out, size, "%s%s", fault_text(fault.reason), where);
    if (n < 0) return 0;
    return size_t(n) < size ? size_t(n) : size - 1;
}

}  // namespace tvx
