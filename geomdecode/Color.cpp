// The colour stream: Y, I and Q residuals in three zero-run blocks, predicted from decoded
// neighbours (or, unpredicted, added to the component's running total), then mapped to floats.
#include "geomdecode/AttributeWalk.h"

#include "geomdecode/HuffmanBlocks.h"
#include "geomdecode/Limits.h"

using tvx::geomdecode::DecodeContext;
using tvx::geomdecode::DoublePair;
using tvx::geomdecode::GeomVector;

namespace {

// The constants are single-precision values, as the streams were made with.
constexpr float kScale[3] = {0.9999f, 1.1918f, 1.0453f};
constexpr float kShift[3] = {0.0f, 0.5959f, 0.5227f};

}  // namespace

float normalizeColor(int32_t value, uint32_t bits, int channel) {
    const double q = double((uint64_t(1) << bits) - 1);
    return float(double(value) / q * double(kScale[channel]) - double(kShift[channel]));
}

namespace {

struct ColorRecord {
    uint32_t count = 0;  // values the stream holds for the component
    uint32_t bits[3] = {0, 0, 0};
    uint64_t first = 0;  // its first entry in the channel blocks
};

// The mean of the decoded colours round one value, or false when there are none. `index` is the
// value's property when it has a sector: values go in property order, so the properties decoded
// before it are exactly those below it.
bool predict_color(const AttributeTarget& t, int32_t index, const int32_t* values, const vertexType* v,
                   const PropertySectorType* sector, int32_t out[3]) {
    const TMeshGraphRecord& g = *t.graph;
    // Three named sums rather than an array, which the compiler kept in memory: each add then
    // waited on the store of the one before.
    double sum0 = 0, sum1 = 0, sum2 = 0;
    int32_t count = 0;
    const auto add = [&](int64_t index) {
        const int32_t* const value = values + size_t(index) * 3;
        sum0 += double(value[0]);
        sum1 += double(value[1]);
        sum2 += double(value[2]);
        ++count;
    };
    if (v) {  // predictNonIndexedColor
        for (int32_t j = 0; j < v->degree; ++j) {
            const int32_t n = g.neighbour(*v, j);
            if (tvx::geomdecode::decoded_neighbour(g, n)) add(g.records[size_t(n)].positionIndex);
        }
    } else if (sector->length > 0) {  // predictIndexedColor
        const vertexType& sv = g.records[size_t(sector->vertex)];
        const int32_t* const corners = g.cornerIds.data() + sv.ring;
        const int32_t* const property = t.binding->corners.data();
        const uint64_t bound = t.binding->corners.size();
        // The sector's slots one after the other round the ring, without a wrap per slot.
        const uint32_t d = uint32_t(sv.degree);
        uint32_t j = TMeshGraphRecord::wrap(sv, sector->first);
        for (int32_t k = 0; k < sector->length; ++k, j = j + 1 < d ? j + 1 : 0) {
            int32_t others[2];
            tvx::geomdecode::other_corners(corners[j], others);
            for (int32_t c : others) {
                // A negative corner or property turns into a value above any size; a compare with
                // the index instead of a load of the property's mark, which would wait on the
                // property's own load.
                const int32_t p = uint64_t(int64_t(c)) < bound ? property[size_t(c)] : -1;
                if (uint32_t(p) < uint32_t(index)) add(p);
            }
        }
    }
    if (count == 0) return false;
    out[0] = tvx::geomdecode::round_mean(sum0 / count);
    out[1] = tvx::geomdecode::round_mean(sum1 / count);
    out[2] = tvx::geomdecode::round_mean(sum2 / count);
    return true;
}

}  // namespace

bool binaryDecodeTMeshColorArray(DecodeContext& ctx, BinaryChunk& chunk,
                                 const GeomVector<AttributeTarget>& targets,
                                 GeomVector<TMeshColorType>& colors) {
    colors.clear();
    colors.resize(targets.size());
    BinaryStrReadRec in;
    if (!tvx::geomdecode::open_attribute_stream(chunk, in, targets.size())) return true;

    GeomVector<ColorRecord> records;
    uint64_t total = 0, needed = 0;
    const bool counts = tvx::geomdecode::read_value_counts(in, targets, records, total, needed, [&](ColorRecord& r) {
        for (uint32_t& b : r.bits)
            if ((b = readBits(in, 4)) == 0) return false;
        return true;
    });
    if (!counts) return ctx.fail_stream();
    if (total > needed + tvx::geomdecode::kMaxSurplusValues || total > tvx::geomdecode::kMaxBlockEntries)
        return ctx.fail_stream();

    GeomVector<int32_t> residuals(size_t(total) * 3);
    {
        GeomVector<HuffmanDataType> channel(total);
        for (int a = 0; a < 3; ++a) {
            if (!decompressHuffmanRLE(ctx, in, channel.data(), uint32_t(total))) return false;
            for (size_t i = 0; i < total; ++i) residuals[i * 3 + size_t(a)] = channel[i].value;
        }
    }

    GeomVector<int32_t> values;
    for (size_t c = 0; c < targets.size(); ++c) {
        const AttributeTarget& t = targets[c];
        const ColorRecord& r = records[c];
        const uint32_t need = tvx::geomdecode::values_needed(t);
        if (r.count == 0 || need == 0) continue;
        if (r.count < need) return ctx.fail_stream();
        values.assign(size_t(need) * 3, 0);
        int32_t running[3] = {0, 0, 0};
        size_t next = 0;
        const bool ok = tvx::geomdecode::walk_values(t, [&](int32_t index, const vertexType* v,
                                                               const PropertySectorType* sector) {
            const int32_t* residual = residuals.data() + (r.first + next++) * 3;
            int32_t* out = values.data() + size_t(index) * 3;
            int32_t prediction[3];
            if (predict_color(t, index, values.data(), v, sector, prediction)) {
                for (int a = 0; a < 3; ++a) out[a] = tvx::geomdecode::wrap_add(prediction[a], residual[a]);
            } else {
                for (int a = 0; a < 3; ++a) out[a] = running[a] = tvx::geomdecode::wrap_add(running[a], residual[a]);
            }
            return true;
        });
        if (!ok) return ctx.fail_stream();
        TMeshColorType& out = colors[c];
        out.count = int32_t(need);
        out.values.resize(values.size());
        // Y and I of a colour at once, each lane the same double arithmetic as normalizeColor.
        const DoublePair q = {double((uint64_t(1) << r.bits[0]) - 1), double((uint64_t(1) << r.bits[1]) - 1)};
        const DoublePair scale = {double(kScale[0]), double(kScale[1])}, shift = {double(kShift[0]), double(kShift[1])};
        for (size_t i = 0; i + 2 < values.size(); i += 3) {
            const DoublePair yi = {double(values[i]), double(values[i + 1])};
            const DoublePair mapped = yi / q * scale - shift;
            out.values[i] = float(mapped[0]);
            out.values[i + 1] = float(mapped[1]);
            out.values[i + 2] = normalizeColor(values[i + 2], r.bits[2], 2);
        }
    }
    return true;
}
