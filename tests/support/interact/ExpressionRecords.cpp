// Test-only writer of expression-list payloads.
#include "support/interact/ExpressionRecords.h"

namespace tvxtest {

// Encodes expression lists in two levels: an ExpressionEntry collects sub-records, and
// ExpressionList wraps its finished bytes in a "72EN" record. Both append in call order and write
// "END " only when asked, so a test can leave a level open or put raw bytes at any point.
ExpressionEntry& ExpressionEntry::body(uint32_t handle, std::string_view text, std::string_view name,
                                       uint32_t destination, std::optional<int32_t> size) {
    w_.sized(tag("7ESB"), size, [&] { w_.u32(handle).str(text).str(name).u32(destination); });
    return *this;
}

ExpressionEntry& ExpressionEntry::record(uint32_t t, std::span<const uint8_t> b, std::optional<int32_t> size) {
    w_.sized(t, size, [&] { w_.raw(b); });
    return *this;
}

ExpressionEntry& ExpressionEntry::end() {
    w_.tag("END ");
    return *this;
}

ExpressionEntry& ExpressionEntry::raw(std::span<const uint8_t> b) {
    w_.raw(b);
    return *this;
}

ExpressionList& ExpressionList::entry(const ExpressionEntry& e, std::optional<int32_t> size) {
    w_.sized(tag("72EN"), size, [&] { w_.raw(e.bytes()); });
    return *this;
}

ExpressionList& ExpressionList::record(uint32_t t, std::span<const uint8_t> b, std::optional<int32_t> size) {
    w_.sized(t, size, [&] { w_.raw(b); });
    return *this;
}

ExpressionList& ExpressionList::end() {
    w_.tag("END ");
    return *this;
}

ExpressionList& ExpressionList::raw(std::span<const uint8_t> b) {
    w_.raw(b);
    return *this;
}

Bytes simple_expression_list(uint32_t handle, std::string_view text, std::string_view name, uint32_t destination,
                             std::string_view version) {
    ExpressionList list(version);
    // Two end marks are needed: the inner one closes the sub-records within the entry, the outer
    // one closes the list. The version goes to both writers so that strings take the same form
    // throughout.
    list.entry(ExpressionEntry(version).body(handle, text, name, destination).end()).end();
    return list.bytes();
}

}  // namespace tvxtest
