// A bump look-up stage's tables from the light-angle table's index straight to a group's colour
// pair, kept for the colourings drawn most and rebuilt only when a colouring's entries change.
#pragma once

#include <cstdint>
#include <memory>

#include "render/Config.h"
#include "scene/materials/LightTables.h"

namespace tvx::render {

class AngleColours {
public:
    // Takes the room for every table at once, so that none is allocated in a later frame; a
    // table's pages are touched only when it is first made.
    AngleColours();

    // Entries of a table: one per index of the light-angle table.
    static constexpr int32_t kEntries = scene::tables::kACosInvEntries;

    // Starts a group whose colour pairs are `pairs` (kRampEntries interleaved layer and base
    // colours, words 2i and 2i + 1): finds the table made from the same entries, if there is one.
    void Select(const uint32_t* pairs);
    // The table for the next `pixels` pixels of the selected group (the pair of index i at words
    // 2i and 2i + 1), or null when they are to take the light-angle look-up and the pairs: their
    // count then weighs towards a table, made once it outweighs the cost and the least used table.
    const uint32_t* Use(int32_t pixels);

    // What happened so far, for tests: tables made, and pixels drawn with and without one.
    struct Counts {
        int64_t builds = 0;
        int64_t table_pixels = 0;
        int64_t looked_up_pixels = 0;
    };
    const Counts& GetCounts() const { return counts_; }

private:
    // A colouring: its pairs, and the pixels drawn with it lately.
    struct Entry {
        uint32_t pairs[2 * kRampEntries];
        int64_t pixels = 0;
        bool used = false;
    };
    struct Table : Entry {
        uint32_t generation = 0;  // of the light-angle table it was made from
        uint64_t* pairs_by_index = nullptr;
    };

    void build(Table& t, const uint32_t* pairs);
    void decay();

    std::unique_ptr<uint64_t[]> storage_;
    Table tables_[kAngleTables];
    Entry contenders_[kAngleTableContenders];
    const uint32_t* pairs_ = nullptr;
    Table* table_ = nullptr;
    Entry* contender_ = nullptr;
    int64_t until_decay_ = kAngleTableDecayPixels;
    Counts counts_;
};

}  // namespace tvx::render
