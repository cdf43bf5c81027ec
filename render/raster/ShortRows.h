// The one-pass walk of a triangle's short spans: a batch of rows whose start values are worked out
// (RowBatches.h), each short span depth-tested and shaded in one pass by the chain's one-pass form.
#pragma once

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include "render/raster/RowBatches.h"

namespace tvx::render {

// What draw_short_rows did: the pixels it shaded, and the rows (bit j for row j) whose spans it
// left to the general path.
struct ShortRows {
    int32_t shaded;
    uint32_t long_rows;
};

// The short spans of the first `n` rows of `b` in one pass each (`depth_row`, `frame_row` and
// `masks` are the first row's): level lines of an affine triangle, or (`kLines`) each row along its
// own line of a perspective one; spans of `long_run` pixels or more are left. A function of its
// own, not inlined into the triangle walk: there the row loop's pointers and counters would live
// on the stack, here they stay in registers, as does the chain's state (read into a local, which
// no pixel store can alias).
template <bool kLines, class Small>
[[gnu::noinline]] ShortRows draw_short_rows(const Small& shade, const RowBatch<Small>& b, int32_t n, int32_t long_run,
                                            int32_t* depth_row, int64_t depth_line, uint32_t* frame_row,
                                            int64_t frame_line, uint32_t* masks, uint32_t chunk_mask) {
    const typename Small::State state = shade.state();
    ShortRows drawn{0, 0};
    // The rows whose first run a hidden pixel ended (or that start hidden), and where: their other
    // runs are drawn after every row's first run, which touches none of their pixels. The row loop
    // then makes no call, and keeps its values in registers.
    uint32_t unfinished = 0;
    int32_t ends[RowBatch<Small>::kRows];
    int32_t* const first_depth_row = depth_row;
    uint32_t* const first_frame_row = frame_row;
    for (int32_t j = 0; j < n; ++j, depth_row += depth_line, frame_row += frame_line) {
        const int32_t count = b.counts[j];
        if (count <= 0) continue;
        if (count >= long_run) {
            drawn.long_rows |= uint32_t(1) << j;
            continue;
        }
        if constexpr (kLines) {
            // -1: the whole span is hidden, and nothing is left of it.
            const int32_t end = Small::first_line_run(state, b.lines, j, depth_row + b.starts[j],
                                                      uint32_t(b.depths[j]), count, frame_row + b.starts[j]);
            if (end > 0) {
                masks[j] |= chunk_mask;
                drawn.shaded += end;
            }
            if (end >= 0 && end < count) {
                unfinished |= uint32_t(1) << j;
                ends[j] = end;
            }
        } else {
            const int32_t end = Small::first_run(state, b.rows, j, depth_row + b.starts[j], uint32_t(b.depths[j]),
                                                 count, frame_row + b.starts[j]);
            if (end > 0) masks[j] |= chunk_mask;
            drawn.shaded += end;
            if (end < count) {
                unfinished |= uint32_t(1) << j;
                ends[j] = end;
            }
        }
    }
    if constexpr (kLines) {
        for (uint32_t rest = unfinished; rest != 0; rest &= rest - 1) {
            const int32_t j = std::countr_zero(rest);
            const int32_t more =
                Small::rest_of_line(state, b.lines, j, b.line_x[j], b.line_y[j], b.line_slope[j], b.line_scale[j],
                                    first_depth_row + j * depth_line + b.starts[j], uint32_t(b.depths[j]),
                                    b.counts[j], first_frame_row + j * frame_line + b.starts[j], b.positions[j],
                                    ends[j]);
            if (more > 0) masks[j] |= chunk_mask;
            drawn.shaded += more;
        }
    } else {
        if (unfinished == 0) return drawn;
        // The rest takes the state by reference, from a copy of its own: the row loop's copy then
        // needs no place in memory.
        const typename Small::State rest_state = shade.state();
        for (uint32_t rest = unfinished; rest != 0; rest &= rest - 1) {
            const int32_t j = std::countr_zero(rest);
            const int32_t more =
                Small::rest_of_row(rest_state, b.rows, j, first_depth_row + j * depth_line + b.starts[j],
                                   uint32_t(b.depths[j]), b.counts[j], first_frame_row + j * frame_line + b.starts[j],
                                   b.positions[j], ends[j]);
            if (more > 0) masks[j] |= chunk_mask;
            drawn.shaded += more;
        }
    }
    return drawn;
}

}  // namespace tvx::render

#endif
