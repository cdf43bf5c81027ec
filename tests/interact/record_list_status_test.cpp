// What the interactivity model's list readers answer for a list cut short: one that ends at
// "END " or with its record's bytes is whole; one cut inside a size word has reached its
// record's end (status 1); one whose last record runs past the file has a failed source
// (status -1). Each reader's rule decides which of these fail it.
#include "interact/expressions/Expression.h"
#include "interact/values/Properties.h"
#include "interact/values/Property.h"
#include "support/fileformat/ListCuts.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

using namespace tvxtest;

TEST(InteractivityRecordLists, ACutListFailsOnlyWhereTheReadersRuleSays) {
    SWproperties2 list;
    SWproperty2 property(8);
    SWexpressions expressions(nullptr);
    // A property list always answers true. A property fails only for one of its records that
    // ended early (its handle record, four bytes, has two). The expression list answers whether
    // the reader is clean after it, its record's end reached included.
    const auto on_record = [](auto load) {
        return [load](const CutList& l) { return load_cut_list(l, load); };
    };
    const ListReader readers[] = {
        {"PropertyList", "7403", {}, on_record([&](CTvx_HunkFile* f) { return list.Load(f); }),
         {true, true, true, true, true}},
        {"Property", "7498", {}, on_record([&](CTvx_HunkFile* f) { return property.Load(f); }),
         {true, true, true, true, false}},
        {"ExpressionList", "72EN", {}, on_record([&](CTvx_HunkFile* f) { return expressions.Load(f); }),
         {true, true, false, false, false}},
    };
    expect_list_answers(readers);
}

}  // namespace
