// Seed corpora of the two expression targets, written by the test world writer: texts of every
// token form and error, and expression-list payloads in both string forms (first byte 0 or 1)
// with destinations by handle, unknown sub-records, entries without a body and truncated records.
#include "fuzz/seeds/Seeds.h"
#include "support/interact/ExpressionRecords.h"

namespace {

using namespace tvxtest;

Bytes input(uint8_t mode, std::span<const uint8_t> payload) {
    return tvxseeds::joined({mode}, payload);
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

}  // namespace

TVX_SEEDS(expressions) {
    for (std::string_view t : {"2+3*4", "(((1)))", "A.i*B.i/A.i", "Box.f+sound:Bell.f", "node:Box.v*2", "SOUND:box.q-1",
                               "Box.m/A.s", "1+", "(1+2)*(3-A.b)", "-1", "1.2.3", "Light:X.f", "Ghost.f+1", "1+Ghost.f",
                               "(1+2", "A.i.j", "Box.Name+1"})
        add(text(t));
    add(text(std::string(300, '(') + "1" + std::string(300, ')')));
}

TVX_SEEDS(expression_list) {

    for (std::string_view v : {"0300", "0100"}) {
        const uint8_t mode = v == "0300" ? 0 : 1;
        ExpressionList list(v);
        list.entry(ExpressionEntry(v).body(40, "Box.f*2", "Double", 10 * 'B' + 2000 + 3).end())
            .entry(ExpressionEntry(v).record(tag("XXXX"), Bytes{1, 2}).body(41, "A.i/B.i", "Div", 100 + 10 * 'A' + 1).end())
            .record(tag("ZZZZ"), Bytes{9})
            .entry(ExpressionEntry(v).body(42, "1+(", "Broken", 0).end())
            .entry(ExpressionEntry(v).end())
            .end();
        add(input(mode, list.bytes()));
        add(input(mode, simple_expression_list(7, "(A.f+B.f)/2", "Mean", 100 + 10 * 'B' + 3, v)));

        ByteWriter cut(v);
        cut.u32(50).str("1+2");
        ExpressionList truncated(v);
        truncated.entry(ExpressionEntry(v).record(tag("7ESB"), cut.bytes()).end())
            .entry(ExpressionEntry(v).body(51, "3", "Big", 0, 1000).end())
            .entry(ExpressionEntry(v).raw(Bytes{'7', 'E', 'S', 'B', 200, 0, 0, 0, 1}), 9);
        add(input(mode, truncated.bytes()));
    }
}
