// Seed corpus of world streams: the write-size prefix, then writer worlds of every header kind.
#include "fuzz/seeds/Seeds.h"

#include "support/interact/InteractivityRecords.h"
#include "support/world/StreamWorlds.h"

TVX_SEEDS(stream) {
    using tvxtest::Bytes;
    // Writes the control byte, the sizes, then the stream. In each call below, the number of sizes
    // is one more than the low bits of `control`: 0 goes with one size, 3 with four. Keep the two
    // in step when adding a seed.
    const auto with_plan = [&](uint8_t control, Bytes sizes, const Bytes& stream) {
        sizes.insert(sizes.end(), stream.begin(), stream.end());
        add(tvxseeds::joined({control}, sizes));
    };
    const tvxtest::ResourceEntry res[] = {{.name = "pics\\sky.bin", .contents = {1, 2, 3}}};
    with_plan(0, {0}, tvxtest::scene_stream_world());
    with_plan(2, {3, 5, 200}, tvxtest::scene_stream_world("TvxF", "0940"));
    with_plan(1, {9, 0}, tvxtest::scene_stream_world("TvxF", "0941"));
    with_plan(0, {1}, tvxtest::scene_stream_world("TvxF", "1000"));
    with_plan(0, {4}, tvxtest::scene_stream_world("RIFF", "0940"));
    with_plan(0, {0}, tvxtest::version1_stream_world());
    with_plan(0, {8}, tvxtest::bare_header("TvxF", "0940"));
    with_plan(3, {7, 1, 13, 0}, tvxtest::scene_stream_world("TvxF", "0500", res));
    // The high bit is set here while the low bits stay 0, so one size follows.
    with_plan(0x80, {50}, tvxtest::scene_stream_world());
}
