// Test-only record lists cut short in the ways the hunk reader tells apart, for the statuses that
// the readers of sub-record lists answer: a list that ends at "END ", one that ends with its
// record's bytes, one cut inside a size word (the record's end is reached: status 1), and one
// whose last record, skipped or read, runs past the bytes the file still has (status -1).
#pragma once

#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "support/fileformat/ByteWriter.h"
#include "support/scene/SceneRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace tvxtest {

enum class ListCut : uint8_t {
    Ended,             // an unknown record, then "END "
    Unended,           // an unknown record, then the record's bytes end
    InSizeWord,        // an unknown tag and half a size word
    SkippedPastFile,   // an unknown record running 6 bytes past the end of the file
    TakenPastFile,     // a record of the given tag running 6 bytes past the end of the file
};

// A record's payload: the fixed fields `prefix`, then the list cut as `cut`; `taken` and its
// `body` are the record a reader takes, for TakenPastFile. `missing` is how many bytes the
// record claims beyond what the file holds.
struct CutList {
    Bytes payload;
    uint32_t missing = 0;
};

inline CutList cut_list(ListCut cut, std::span<const uint8_t> prefix, const char (&taken)[5] = "ZZZZ",
                        std::span<const uint8_t> body = {}) {
    constexpr uint8_t kTwo[2] = {0x11, 0x22};
    ByteWriter w;
    w.raw(prefix);
    switch (cut) {
        case ListCut::Ended: w.tag("ZZZZ").u32(2).raw(kTwo).tag("END "); return {w.take(), 0};
        case ListCut::Unended: w.tag("ZZZZ").u32(2).raw(kTwo); return {w.take(), 0};
        case ListCut::InSizeWord: w.tag("ZZZZ").raw(kTwo); return {w.take(), 0};
        case ListCut::SkippedPastFile: w.tag("ZZZZ").u32(8).raw(kTwo); return {w.take(), 6};
        case ListCut::TakenPastFile: w.tag(taken).u32(uint32_t(body.size()) + 6).raw(body); return {w.take(), 6};
    }
    return {};
}

// Hands `load` the record holding the list, as the loader hands a record over: a sized block of
// a reader of `version`. Answers what `load` answers.
template <class Load>
bool load_cut_list(const CutList& list, Load&& load, std::string_view version = "0300") {
    ByteWriter w;
    w.u32(uint32_t(list.payload.size()) + list.missing).raw(list.payload);
    CTvx_FileBuffer buffer;
    buffer.Write(w.bytes().data(), int32_t(w.size()));
    CTvx_HunkFile reader(&buffer, false);
    reader.SetVersion(version_code(version));
    CTvx_HunkFile record(&reader);
    return load(&record);
}

// Every cut, in the order of the answer tables below.
inline constexpr std::array kListCuts = {ListCut::Ended, ListCut::Unended, ListCut::InSizeWord,
                                         ListCut::SkippedPastFile, ListCut::TakenPastFile};
// A reader's answer (true: the list loaded) for each cut of kListCuts.
using ListAnswers = std::array<bool, kListCuts.size()>;

// Hands `load` the list cut each way, after the record's fixed fields `prefix`; the taken record
// holds two bytes. Expects the answer the table gives for each cut.
template <class Load>
void expect_list_answers(const char* label, const char (&taken)[5], std::span<const uint8_t> prefix,
                         const Load& load, const ListAnswers& answers) {
    constexpr uint8_t kBody[2] = {1, 2};
    for (size_t i = 0; i < kListCuts.size(); ++i) {
        SCOPED_TRACE(std::string(label) + " cut " + std::to_string(i));
        EXPECT_EQ(load(cut_list(kListCuts[i], prefix, taken, kBody)), answers[i]);
    }
}

// One reader of a sub-record list, as the record-list tests of every tier table them.
struct ListReader {
    const char* label;
    // The record the reader takes, for the cut that runs a taken record past the file.
    const char (&taken)[5];
    // The record's fixed fields before its list.
    Bytes prefix;
    std::function<bool(const CutList&)> load;
    // The answer for each cut, in the order of kListCuts.
    ListAnswers answers;
};

// Expects each reader's answers for every cut.
inline void expect_list_answers(std::span<const ListReader> readers) {
    for (const ListReader& r : readers) expect_list_answers(r.label, r.taken, r.prefix, r.load, r.answers);
}

}  // namespace tvxtest
