// Seed corpus of the cursor sprite records, written by the test world writer: banks of colour and
// monochrome sprites of several sizes, with unknown records, a record out of order and a sprite
// that fails.
#include "fuzz/seeds/Seeds.h"
#include "support/scene/SpriteFixtures.h"
#include "support/scene/SpriteRecords.h"

namespace {

using namespace tvxtest;

// The first byte is the colour count of the reductions.
Bytes input(uint8_t colours, const Bytes& payload) {
    return tvxseeds::joined({colours}, payload);
}

Bytes mono_sprite(int32_t width, int32_t height) {
    SpriteSpec s;
    s.width = width;
    s.height = height;
    s.type = 1;
    s.name = "mono";
    s.hot_x = width - 1;
    s.rows = {"#..#.##.#..#", ".##.#..#.##.", "############"};
    s.mask_rows = {"...#", "..##", ".###"};
    return sprite(s);
}

}  // namespace

TVX_SEEDS(sprites) {
    const Bytes cursor = sprites_payload(
        {bank({bank_info("Arrow", 12), sprite_list({counted_sprite(32, 32, 300, 31, 5), counted_sprite(16, 16, 200),
                                                    counted_sprite(8, 8, 5), mono_sprite(12, 3)})}),
         bank({bank_info("Hand", 13), sprite_list({counted_sprite(20, 16, 40, 3, 3), mono_sprite(9, 3)})})});
    add(input(2, cursor));
    add(input(3, cursor));
    add(input(0, cursor));
    add(input(255, cursor));
    add(input(7, sprites_payload({bank({sprite_hunk("JUNK", Bytes{1, 2, 3}), bank_info(std::nullopt, 0),
                                        sprite_list({sprite({picture({colour_record(2, 2, Bytes(12, 40))}),
                                                             sprite_size(2, 2, 2, "late"), hot_spot(1, 1)})})}),
                                  bank({bank_info("empty", 99)})})));
    add(input(4, sprites_payload({bank({bank_info("ok", 1), sprite_list({counted_sprite(4, 4, 16)})}),
                                  bank({bank_info("bad", 2), sprite_list({sprite({sprite_size(0, 4, 2, "")})})})})));
}
