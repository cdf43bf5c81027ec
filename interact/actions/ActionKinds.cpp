// The rows of the action kinds, and the look-ups of a kind by its type id and by its record's tag.
#include "interact/actions/ActionKinds.h"

#include <array>
#include <cstddef>

namespace tvx::interact {

namespace {

#define TVX_NO_CHANNEL false
#define TVX_CHANNEL_NONE true
#define TVX_CHANNEL(kind) true
constexpr ActionKindRow kRows[] = {
#define TVX_ACTION_KIND(Name, type, name, group, tags, node, parameters, argument, names, merge, channel, procedure) \
    {type, name, group, tags, ActionParameters::parameters, ActionArgument::argument, ActionNames::names, ActionMerge::merge, channel},
#include "interact/actions/ActionKinds.def"
#undef TVX_ACTION_KIND
};
#undef TVX_CHANNEL
#undef TVX_CHANNEL_NONE
#undef TVX_NO_CHANNEL

constexpr int32_t kTypes = [] {
    int32_t n = 0;
    for (const ActionKindRow& row : kRows) n = row.type >= n ? row.type + 1 : n;
    return n;
}();

// The row of each type id, so that the engine's look-ups cost no search.
constexpr auto kIndex = [] {
    std::array<int16_t, kTypes> index{};
    index.fill(-1);
    for (size_t i = 0; i < std::size(kRows); ++i) index[size_t(kRows[i].type)] = int16_t(i);
    return index;
}();

constexpr uint32_t tag_at(const char* s) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// Every row's tags are four characters each, one space between, and no tag names two kinds (or
// two variants).
constexpr bool tags_well_formed() {
    for (size_t i = 0; i < std::size(kRows); ++i)
        for (size_t at = 0; kRows[i].tags[at] != 0; at += kRows[i].tags[at + 4] == ' ' ? 5 : 4) {
            const char* t = kRows[i].tags + at;
            for (int k = 0; k < 4; ++k)
                if (t[k] == 0 || t[k] == ' ') return false;
            if ((t[4] != ' ' && t[4] != 0) || (t[4] == ' ' && t[5] == 0)) return false;
            for (size_t j = 0; j < std::size(kRows); ++j)
                for (size_t at2 = 0; kRows[j].tags[at2] != 0; at2 += kRows[j].tags[at2 + 4] == ' ' ? 5 : 4)
                    if ((i != j || at != at2) && tag_at(kRows[j].tags + at2) == tag_at(t)) return false;
        }
    return true;
}
static_assert(tags_well_formed(), "an action row's tags are malformed or repeated");
static_assert(kTypes <= kActionTypeLimit, "type ids index a small table");

}  // namespace

const ActionKindRow* action_kind(int32_t type) {
    if (type < 0 || type >= kTypes || kIndex[size_t(type)] < 0) return nullptr;
    return &kRows[size_t(kIndex[size_t(type)])];
}

const ActionKindRow* action_kinds_begin() { return std::begin(kRows); }
const ActionKindRow* action_kinds_end() { return std::end(kRows); }

bool action_record(uint32_t tag, int32_t& type, int32_t& variant) {
    for (const ActionKindRow& row : kRows) {
        int32_t n = 0;
        for (const char* t = row.tags; t[0] != 0; t += t[4] == ' ' ? 5 : 4, ++n)
            if (tag_at(t) == tag) {
                type = row.type;
                variant = n;
                return true;
            }
    }
    return false;
}

}  // namespace tvx::interact
