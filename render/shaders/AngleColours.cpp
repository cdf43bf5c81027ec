// The light-angle colour tables of the bump look-up stage.
#include "render/shaders/AngleColours.h"

#include <cstring>
#include <memory>

namespace tvx::render {

namespace {

constexpr size_t kPairBytes = 2 * kRampEntries * sizeof(uint32_t);

}  // namespace

AngleColours::AngleColours() : storage_(std::make_unique_for_overwrite<uint64_t[]>(size_t(kAngleTables) * kEntries)) {
    for (int32_t i = 0; i < kAngleTables; ++i) tables_[i].pairs_by_index = storage_.get() + size_t(i) * kEntries;
}

void AngleColours::Select(const uint32_t* pairs) {
    pairs_ = pairs;
    table_ = nullptr;
    contender_ = nullptr;
    // Keyed by the entries themselves: a group's tables are rewritten in place when its lights or
    // material change, under the same address.
    const uint32_t generation = scene::tables::acos_inv_generation();
    for (Table& t : tables_)
        if (t.used && t.generation == generation && std::memcmp(t.pairs, pairs, kPairBytes) == 0) {
            table_ = &t;
            return;
        }
    Entry* fewest = &contenders_[0];
    for (Entry& c : contenders_) {
        if (c.used && std::memcmp(c.pairs, pairs, kPairBytes) == 0) {
            contender_ = &c;
            return;
        }
        if (!c.used || (fewest->used && c.pixels < fewest->pixels)) fewest = &c;
    }
    // A newcomer takes the place of the contender drawn least lately.
    std::memcpy(fewest->pairs, pairs, kPairBytes);
    fewest->pixels = 0;
    fewest->used = true;
    contender_ = fewest;
}

const uint32_t* AngleColours::Use(int32_t pixels) {
    if ((until_decay_ -= pixels) <= 0) decay();
    if (table_ != nullptr) {
        table_->pixels += pixels;
        counts_.table_pixels += pixels;
        return reinterpret_cast<const uint32_t*>(table_->pairs_by_index);
    }
    if (contender_ == nullptr) return nullptr;
    contender_->pixels += pixels;
    counts_.looked_up_pixels += pixels;
    if (contender_->pixels < kAngleTableBuildPixels) return nullptr;
    // A free table, or else the least used one once this colouring has drawn more than twice its
    // pixels lately: colourings drawn alike never take turns at a table, rebuilding it each time.
    Table* target = nullptr;
    for (Table& t : tables_)
        if (!t.used) {
            target = &t;
            break;
        } else if (target == nullptr || t.pixels < target->pixels) {
            target = &t;
        }
    if (target->used && contender_->pixels <= 2 * target->pixels) return nullptr;
    target->pixels = contender_->pixels;
    contender_->used = false;
    contender_ = nullptr;
    build(*target, pairs_);
    table_ = target;
    return reinterpret_cast<const uint32_t*>(target->pairs_by_index);
}

void AngleColours::build(Table& t, const uint32_t* pairs) {
    std::memcpy(t.pairs, pairs, kPairBytes);
    t.generation = scene::tables::acos_inv_generation();
    t.used = true;
    uint64_t by_byte[kRampEntries];
    std::memcpy(by_byte, pairs, kPairBytes);
    uint64_t* out = t.pairs_by_index;
    for (int32_t i = 0; i < kEntries; ++i) out[i] = by_byte[ACosInv[i] >> 8];
    ++counts_.builds;
}

void AngleColours::decay() {
    until_decay_ = kAngleTableDecayPixels;
    for (Table& t : tables_) t.pixels /= 2;
    for (Entry& c : contenders_) c.pixels /= 2;
}

}  // namespace tvx::render
