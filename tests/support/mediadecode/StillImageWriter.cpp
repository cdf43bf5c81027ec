// Test-only still-image stream writer: header, blocks, zerotree placement, forward transforms,
// byte-plane and palette forms.
#include "support/mediadecode/StillImageWriter.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace tvxtest {

// Writes the header with a placeholder for its own size, then patches that field once the length
// is known. The optional overrides in h replace the computed sizes without changing how many bytes
// are written.
Bytes cis_header(const CisHeader& h, uint32_t body, const std::vector<uint32_t>& level_sizes) {
    ByteWriter w;
    std::string sig = h.signature;
    // Pads a short signature with zeros and cuts a long one, so the fields after it keep their
    // offsets.
    sig.resize(6, '\0');
    w.raw(sig).u8(0x1A).u8(0x04);
    const size_t h_at = w.size();
    w.i16(0).u32(h.body_size.value_or(body)).u16(0).u16(h.width).u16(h.height);
    w.u8(h.bits_per_pixel).u8(h.colour).u8(0).u8(0).u8(h.kind);
    // Kind 2, the byte-plane form, ends its fixed fields here and has no transform, level or plane
    // entries.
    if (h.kind != 2) {
        w.u8(h.transform).u8(h.byte26).u8(h.byte27).u8(0).u8(h.levels);
        // There are levels + 1 size entries, one more than the level count; entries missing from
        // the list are written as 0.
        for (int k = 0; k <= h.levels; ++k) {
            const auto& sizes = h.level_sizes.empty() ? level_sizes : h.level_sizes;
            w.u32(size_t(k) < sizes.size() ? sizes[size_t(k)] : 0);
        }
        for (const auto& p : h.planes) w.u8(p.detail_free).u8(p.shift);
    }
    w.zeros(h.extra_header_bytes);
    Bytes out = w.take();
    // Measured after the extra zero bytes, so they count as part of the header.
    const int16_t size = h.header_size.value_or(int16_t(out.size()));
    out[h_at] = uint8_t(uint16_t(size));
    out[h_at + 1] = uint8_t(uint16_t(size) >> 8);
    return out;
}

Bytes cis_block(uint8_t kind, int16_t a, int16_t b, int16_t c, uint16_t n, const std::vector<int32_t>& values,
                bool marker) {
    ByteWriter w;
    w.i16(a).i16(b).i16(c);
    // Moves signed symbols to start at 0. With largest magnitude 3, n is 7 or 8 and k is 3 either
    // way: -3..3 becomes 0..6, and the zerotree symbol 4 becomes 7, the last character.
    const int32_t k = arith_centre(n);
    std::vector<int32_t> chars;
    chars.reserve(values.size());
    for (int32_t v : values) chars.push_back(v + k);
    Bytes coded;
    // Kind 5 puts a count table made from these same characters before the bits; kind 3 selects
    // the 16-bit adaptive coder and every other kind the 8-bit one.
    if (kind == 5) {
        coded = arith_encode(CodeVariant::Fixed8, n, chars, fixed_counts_for(n, chars));
    } else {
        coded = arith_encode(kind == 3 ? CodeVariant::Adaptive16 : CodeVariant::Adaptive8, n, chars);
    }
    w.raw(coded);
    if (marker) w.raw("cod");
    return w.take();
}

namespace {

// Codes one plane band by band and remembers in marked which coefficients an earlier zerotree root
// already covers. Blocks must therefore be requested from coarse to fine levels. The plane is held
// by reference and has to outlive the walk.
struct PlaneWalk {
    const CisPlane& plane;
    uint32_t width, height;
    int levels;  // L'
    int detail_free;
    std::vector<uint8_t> marked;

    int32_t at(int64_t r, int64_t c) const { return plane.values[size_t(r * width + c)]; }

    // Calls f(row, column) for the clipped squares under (y + r0, x + c0) of level k.
    template <class F>
    void descendants(int32_t y, int32_t x, int k, int32_t r0, int32_t c0, F f) const {
        // Levels within detail_free of the finest are left out, because they are not written to
        // the stream.
        for (int j = k + 1; j <= levels - detail_free; ++j) {
            // The square doubles its side per level, and scaling the band offset as well keeps it
            // in the same band. From row 0, column 5 of level k it covers rows 0-1 and columns
            // 10-11 one level finer.
            const int64_t side = int64_t(1) << (j - k);
            const int64_t top = side * (y + r0), left = side * (x + c0);
            for (int64_t r = top; r < std::min<int64_t>(top + side, height); ++r)
                for (int64_t c = left; c < std::min<int64_t>(left + side, width); ++c) f(r, c);
        }
    }

    Bytes block(uint8_t kind, int k, int band, bool zerotrees) {
        int32_t r0 = 0, c0 = 0, rows, cols;
        if (k == 0) {
            rows = int32_t(height >> levels);
            cols = int32_t(width >> levels);
        } else {
            const int32_t R = int32_t(height >> (levels - k)), C = int32_t(width >> (levels - k));
            rows = R / 2;
            cols = C / 2;
            // Band 0 is the lower left quarter of the level's R by C area, band 1 the upper right
            // and band 2 the lower right.
            r0 = band == 1 ? 0 : R / 2;
            c0 = band == 0 ? 0 : C / 2;
        }
        // The largest magnitude sets the alphabet, so every coefficient of the band lies in -c..c.
        int32_t c = 0;
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x < cols; ++x) c = std::max(c, std::abs(at(r0 + y, c0 + x)));
        // A root needs a finer written level below it, so level 0 and the finest written level
        // have none. Tree levels get one extra character: c = 3 gives n = 8 instead of 7.
        const bool tree_level = k >= 1 && k < levels - detail_free;
        const uint16_t n = uint16_t(2 * c + (tree_level ? 2 : 1));
        std::vector<int32_t> symbols;
        // No symbols also means no roots, so such a band marks nothing and finer levels code their
        // own zeros. The block itself is still written, with c = 0 and just the end symbol coded.
        const bool silent = kind != 3 && k >= 1 && c == 0;  // 8-bit bands of zeros consume nothing
        for (int32_t y = 0; y < rows && !silent; ++y) {
            for (int32_t x = 0; x < cols; ++x) {
                const size_t pos = size_t(r0 + y) * width + size_t(c0 + x);
                // Covered coefficients take no symbol. The check catches a walk whose marks and
                // plane values disagree, which would otherwise drop a coefficient silently.
                if (k >= 1 && marked[pos]) {
                    if (plane.values[pos] != 0) throw std::logic_error("marked coefficient is not zero");
                    continue;
                }
                const int32_t v = plane.values[pos];
                bool root = false;
                if (zerotrees && tree_level && v == 0) {
                    root = true;
                    // A single nonzero descendant at any written finer level rules the root out,
                    // and the zero is then coded as an ordinary value.
                    descendants(y, x, k, r0, c0, [&](int64_t r, int64_t cc) { root = root && at(r, cc) == 0; });
                }
                if (root) {
                    // One past the largest magnitude, so it cannot be mistaken for a coefficient.
                    symbols.push_back(c + 1);
                    descendants(y, x, k, r0, c0, [&](int64_t r, int64_t cc) { marked[size_t(r * width + cc)] = 1; });
                } else {
                    symbols.push_back(v);
                }
            }
        }
        return cis_block(kind, int16_t(c), int16_t(-c), int16_t(c), n, symbols);
    }
};

}  // namespace

Bytes cis_wavelet_stream(const CisWavelet& image) {
    const CisHeader& h = image.header;
    // The padded size applies to the full image; each plane then shifts it down by its own amount,
    // and its values must already have that size.
    const uint32_t pw = cis_padded(h.width, h.levels), ph = cis_padded(h.height, h.levels);
    std::vector<PlaneWalk> walks;
    for (size_t i = 0; i < image.planes.size(); ++i) {
        const CisPlane& p = image.planes[i];
        const int shift = i < h.planes.size() ? h.planes[i].shift : 0;
        const int detail_free = i < h.planes.size() ? h.planes[i].detail_free : 0;
        const uint32_t w = pw >> shift, hh = ph >> shift;
        if (p.values.size() != size_t(w) * hh) throw std::logic_error("plane size");
        // A plane reduced by shift has that many fewer levels, so its coarsest band has the same
        // size as that of an unreduced plane.
        walks.push_back(PlaneWalk{p, w, hh, h.levels - shift, detail_free, std::vector<uint8_t>(size_t(w) * hh)});
    }
    Bytes body;
    std::vector<uint32_t> sizes;
    // Levels form the outer loop and planes the inner one, so each level's data is contiguous and
    // each walk meets its levels in the order its marks need.
    for (int k = 0; k <= h.levels; ++k) {
        const size_t before = body.size();
        for (auto& walk : walks) {
            if (k > walk.levels) continue;
            if (k == 0) {
                const Bytes b = walk.block(h.kind, 0, 0, image.zerotrees);
                // Detail-free levels add no bytes for that plane; a level that every plane skips
                // still gets a size entry of 0.
                body.insert(body.end(), b.begin(), b.end());
            } else if (k <= walk.levels - walk.detail_free) {
                for (int band = 0; band < 3; ++band) {
                    const Bytes b = walk.block(h.kind, k, band, image.zerotrees);
                    body.insert(body.end(), b.begin(), b.end());
                }
            }
        }
        // One size covers all planes of the level, coarsest level first.
        sizes.push_back(uint32_t(body.size() - before));
    }
    Bytes out = cis_header(h, uint32_t(body.size()), sizes);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

namespace {

// Undoes the integer column pass: x (R values) into s (first half) and d (second half).
void forward_column(std::vector<int32_t>& x) {
    // The length must be even and at least 2, as the last detail reads the final pair. All
    // arithmetic is integer, and the right shifts round down for negative values too.
    const size_t R = x.size(), f = R / 2;
    std::vector<int32_t> s(f), d(f);
    // The last odd sample has no even neighbour after it, so its detail is a plain difference
    // instead of one from an average.
    d[f - 1] = x[R - 2] - x[R - 1];
    for (size_t l = 1; l <= f - 1; ++l) d[l - 1] = ((x[2 * l] + x[2 * l - 2]) >> 1) - x[2 * l - 1];
    s[0] = x[0] - (d[0] >> 1);
    // Needs the finished details on both sides, so the detail loop has to run first. The column
    // 10, 12, 14, 20 gives d = 0, -6 and s = 10, 16.
    for (size_t l = 1; l <= f - 1; ++l) s[l] = x[2 * l] - ((d[l - 1] + d[l] + 1) >> 2);
    std::copy(s.begin(), s.end(), x.begin());
    std::copy(d.begin(), d.end(), x.begin() + long(f));
}

// Undoes the integer row pass.
void forward_row(std::vector<int32_t>& y) {
    // Has the shape of the column pass but other rounding terms, so the two are not
    // interchangeable: 10, 12, 14, 20 gives the same d = 0, -6 but s = 10, 15.
    const size_t C = y.size(), K = C / 2;
    std::vector<int32_t> s(K), d(K);
    d[K - 1] = y[2 * K - 2] - y[2 * K - 1];
    for (size_t k = 0; k + 2 <= K; ++k) d[k] = ((y[2 * k] + y[2 * k + 2] + 1) >> 1) - y[2 * k + 1];
    s[0] = y[0] - ((d[0] + 1) >> 1);
    for (size_t k = 0; k + 2 <= K; ++k) s[k + 1] = y[2 * k + 2] - ((d[k] + d[k + 1] + 2) >> 2);
    std::copy(s.begin(), s.end(), y.begin());
    std::copy(d.begin(), d.end(), y.begin() + long(K));
}

}  // namespace

void int_forward_wavelet(std::vector<int32_t>& plane, uint32_t width, uint32_t height, int levels) {
    // Starts with the whole plane at the finest level and then repeats on the upper left quarter,
    // where the last pass left its approximation: 16 by 16 with 2 levels handles 16 by 16, then 8
    // by 8. Both dimensions must be multiples of 2^levels.
    for (int k = levels; k >= 1; --k) {
        const uint32_t R = height >> (levels - k), C = width >> (levels - k);
        std::vector<int32_t> line;
        for (uint32_t j = 0; j < C; ++j) {
            line.assign(R, 0);
            // The stride stays the full plane width even when only the C leftmost columns take
            // part.
            for (uint32_t i = 0; i < R; ++i) line[i] = plane[size_t(i) * width + j];
            forward_column(line);
            for (uint32_t i = 0; i < R; ++i) plane[size_t(i) * width + j] = line[i];
        }
        // Rows follow columns on their output; because both passes round, swapping them could
        // change the coefficients.
        for (uint32_t i = 0; i < R; ++i) {
            line.assign(plane.begin() + long(size_t(i) * width), plane.begin() + long(size_t(i) * width + C));
            forward_row(line);
            std::copy(line.begin(), line.end(), plane.begin() + long(size_t(i) * width));
        }
    }
}

// Each step can be undone exactly: y gives back g, g gives blue and red, and those give green.
// Blue 100, green 50, red 60 makes g = 130, y = -126, q = 35 and i = -5.
void lossless_colour_forward(int32_t blue, int32_t green, int32_t red, int32_t& y, int32_t& i, int32_t& q) {
    const int32_t g = green + ((blue + red) >> 1);
    y = g - 256;
    q = blue - (g >> 1);
    i = red - (g >> 1);
}

namespace {

// Bytes serve as characters unshifted, so each must be below n; the end symbol closes the data.
Bytes byte_block(const std::vector<uint8_t>& bytes, uint16_t n) {
    std::vector<int32_t> chars(bytes.begin(), bytes.end());
    return arith_encode(CodeVariant::Adaptive8, n, chars);
}

void append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

}  // namespace

Bytes cis_byte_plane_stream(CisHeader header, const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& palette) {
    // Forces the short header form whatever the caller set; the header is a by-value copy, so the
    // caller's stays unchanged.
    header.kind = 2;
    Bytes body;
    if (!header.colour) {
        append(body, byte_block(pixels, 257));
    } else if (header.bits_per_pixel == 8) {
        ByteWriter w;
        // The palette goes in uncoded after its entry count, with three bytes per entry.
        w.u16(uint16_t(palette.size() / 3)).raw(palette);
        append(body, w.take());
        append(body, byte_block(pixels, 257));
    } else {
        const size_t n = pixels.size() / 3;
        for (int b = 0; b < 3; ++b) {
            std::vector<uint8_t> plane(n);
            // Takes every third byte, turning interleaved pixels into three planes in their stored
            // order. In this form each plane is followed by the marker, unlike the single-plane
            // forms above.
            for (size_t i = 0; i < n; ++i) plane[i] = pixels[3 * i + size_t(b)];
            append(body, byte_block(plane, 257));
            append(body, Bytes{'c', 'o', 'd'});
        }
    }
    Bytes out = cis_header(header, uint32_t(body.size()), {});
    append(out, body);
    return out;
}

Bytes cis_palette_stream(CisHeader header, const std::vector<uint8_t>& palette_rgb, const std::vector<uint8_t>& indices) {
    header.transform = 100;
    const uint16_t colours = uint16_t(palette_rgb.size() / 3);
    // 256 does not fit in the byte field, so it is written as 0.
    header.bits_per_pixel = uint8_t(colours == 256 ? 0 : colours);
    if (header.planes.empty()) header.planes.assign(header.colour ? 3 : 1, CisPlaneHeader{});
    // Split the image level by level: the even rows' even columns are the next coarser image, the
    // even rows' odd columns and the odd rows are this level's indices.
    std::vector<std::vector<uint8_t>> level_data(size_t(header.levels) + 1);
    std::vector<uint8_t> image = indices;
    uint32_t w = header.width, h = header.height;
    for (int j = 0; j < header.levels; ++j) {
        std::vector<uint8_t> coarse, odd_cols, odd_rows;
        for (uint32_t r = 0; r < h; ++r) {
            for (uint32_t c = 0; c < w; ++c) {
                const uint8_t v = image[size_t(r) * w + c];
                if (r % 2)
                    odd_rows.push_back(v);
                else if (c % 2)
                    odd_cols.push_back(v);
                else
                    coarse.push_back(v);
            }
        }
        // Odd columns of the even rows come first, then the odd rows whole. A 5 by 3 image gives 4
        // and 5 indices here and leaves a 3 by 2 coarse image.
        level_data[size_t(j)] = odd_cols;
        level_data[size_t(j)].insert(level_data[size_t(j)].end(), odd_rows.begin(), odd_rows.end());
        image = coarse;
        // Rounds up, because an odd width or height has one more even position than odd ones.
        w = w - w / 2;
        h = h - h / 2;
    }
    level_data[size_t(header.levels)] = image;
    // The palette counts towards the body size but not towards any level size.
    Bytes body(palette_rgb.begin(), palette_rgb.end());
    std::vector<uint32_t> sizes;
    for (int i = header.levels; i >= 0; --i) {
        const size_t before = body.size();
        ByteWriter w32;
        // Each level opens with its uncoded index count; the level size below includes this word,
        // the coded bytes and the marker.
        w32.u32(uint32_t(level_data[size_t(i)].size()));
        append(body, w32.take());
        append(body, byte_block(level_data[size_t(i)], colours));
        append(body, Bytes{'c', 'o', 'd'});
        // The body runs from the coarsest level to the finest, but inserting at the front lists
        // the sizes finest first, so sizes[i] belongs to level_data[i].
        sizes.insert(sizes.begin(), uint32_t(body.size() - before));
    }
    Bytes out = cis_header(header, uint32_t(body.size()), sizes);
    append(out, body);
    return out;
}

}  // namespace tvxtest
