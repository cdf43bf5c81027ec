// Draws one triangle into a render frame: projection, row walking with the depth test, change-mask
// marking, and span records for the filler's shader chain.
#pragma once

#include <cstdint>

#include "render/GrowBuffer.h"
#include "render/TriangleRules.h"
#include "render/raster/FillTarget.h"
#include "render/raster/ZBufferCheck.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderManager.h"

// Vertex order tables indexed by k = 2 [Y0 < Y2] + 4 [Y1 < Y0] + 8 [Y2 < Y1]: gTab[k] is the top
// vertex and gTab[k + 1] the bottom one; gMTab[k] the middle one and gMTab[k + 1] the parity.
extern const int8_t gTab[16];
extern const int8_t gMTab[16];

class CTvx_PolyFiller : public CTvx_ZBufferCheck, public CTvx_ChainEntrySink {
public:
    CTvx_PolyFiller();
    ~CTvx_PolyFiller() override;

    // The buffers and mapping to draw into, read afresh for every triangle; the owner keeps the
    // target alive and current (null: nothing is drawn).
    void SetTarget(const tvx::render::FillTarget* target) { target_ = target; }
    CTvx_ShaderManager* GetShaderManager() { return &manager_; }
    int32_t GetEntrySize() const { return entry_size_; }
    // n data words per vertex after x, y, z.
    void SetEntrySize(int32_t n) override {
        entry_size_ = n + 3;
        data_size_ = n;
    }
    // Ignoring depth wins over transparency; opaque polygons test and write depth.
    void SetTransparent(bool on);
    void SetIgnoreZ(bool on);
    int32_t GetDepthMode() const { return depth_mode_; }
    // Binds the chain's shaders and selects the depth test of the current flags.
    void Init();
    // Draws the triangle whose three vertices of entry-size words start at `vertices`; false
    // when it covers no pixel centre.
    virtual bool Render(const uint32_t* vertices);
    // The same with vertices `stride` words apart (at least 3), for groups whose vertex layout is
    // longer than their chain reads.
    bool Render(const uint32_t* vertices, int32_t stride);
    // Render(vertices[i], stride) for `count` triangles in their order (null entries draw nothing).
    void RenderRun(const uint32_t* const* vertices, int32_t count, int32_t stride);
    // The specialised row and span walks or the plain ones (same pixels); also for the chain's
    // depth test.
    void SetReferencePath(bool on) { CTvx_ZBufferCheck::SetReferencePath(on); }

    // Visible pixels handed to the shaders since construction.
    int64_t GetShadedPixels() const { return shaded_pixels_; }

protected:
    void RenderP();
    void RenderNP();
    // Hands the first `count` collected records to the shader manager in batches.
    void CreateSpans(int32_t count);

private:
    struct Edge {
        float slope = 0.0f;
        float intercept = 0.0f;
        // Perspective edge correction: y' = c + e / q, when `corrected`.
        float c = 0.0f;
        float e = 0.0f;
        bool corrected = false;

        float x_at(float y) const { return tvx::render::rules::edge_x(intercept, slope, y); }
    };

    // The row walk of a triangle; `Small` is the one-pass loop of a triangle's short spans,
    // NoSmall where every span takes the general path.
    struct NoSmall {};
    // Render() after the buffers are read: the triangle's set-up and walk.
    // `walk_small` draws an affine triangle that the small walk takes, `walk_perspective` a
    // perspective one.
    template <class WalkSmall, class WalkPerspective>
    bool render_triangle(const uint32_t* vertices, int32_t stride, WalkSmall walk_small,
                         WalkPerspective walk_perspective);
    // The small walks of the chain and depth mode picked by Init.
    void call_small_walk() { (this->*small_walk_)(); }
    void call_small_walk_perspective() { (this->*small_walk_perspective_)(); }
    // The perspective triangle's subdivision (every N pixels) from its depth plane and its longest
    // edge (whose slope and intercept are those of make_edge(top_, bottom_, false)).
    void set_subdivision(const Edge& longest);
    // RenderRun's loop with the small walk of one chain and depth mode inlined.
    template <bool kRamp, bool kTransparent, tvx::render::DepthSpan::Mode kMode>
    void render_run(const uint32_t* const* vertices, int32_t count, int32_t stride);
    // render_run() on processors with AVX2: eight triangles set up side by side, then walked.
    template <bool kRamp, bool kTransparent, tvx::render::DepthSpan::Mode kMode, class Small>
    void run_eight(const uint32_t* const* vertices, int32_t count, int32_t stride, Small& shade);
    template <bool kPerspective, class Small = NoSmall>
    void walk(const Small* small = nullptr);
    template <bool kPerspective, class Small>
    void walk_rows(int64_t first, int64_t end, const Edge& left, const Edge& right, const Small* small);
    template <bool kPerspective>
    void span(int64_t row, float centre, const Edge& left, const Edge& right);
    // The rows lo..hi between two edges, four rows' span bounds and first depths at a time; kBump
    // when the bump chain's span loop takes the short perspective spans (else the fused chain's).
    template <bool kPerspective, bool kBump>
    void walk_rows_wide(int64_t lo, int64_t hi, const Edge& left, const Edge& right);
    // A perspective record's line: the left end moved along its edge to where the depth puts it
    // (x, y), the line's rise, and the scale from the span's length to the line's.
    struct RecordLine {
        float x, y, slope, scale;
    };
    // No record line from the caller: the record works its line out itself.
    struct NoLine {};
    // span() from its row arithmetic on: the interpolation line's ends xl and xr, the first pixel
    // `start`, the pixel count (above 0) and the first pixel's depth; with kPerspective and a
    // callable, `line_of()` gives the record's line, asked for only when the span shows a pixel.
    template <bool kPerspective, class LineOf>
    void span_at(int64_t row, float centre, float xl, float xr, int64_t start, int32_t count, float depth_start,
                 const Edge& left, const Edge& right, LineOf line_of);
    // The rows lo..hi of a triangle between two edges: up to 24 rows' span starts worked out
    // (four or eight rows at a time) before their pixels are drawn.
    // With kPerspective, a span short enough for one pair per visible run goes in one pass along
    // its own line as well.
    template <bool kPerspective, class Small>
    void walk_rows_small(int64_t lo, int64_t hi, const Edge& left, const Edge& right, const Small& shade);
    // Its batches, their rows worked out four at a time, or with kEight (AVX2) eight at a time
    // (four at a time for the last four or fewer); the eight-row form out of line.
    template <bool kPerspective, bool kEight, class Small>
    void walk_row_batches(int64_t lo, int64_t hi, const Edge& left, const Edge& right, const Small& shade);
    template <bool kPerspective, class Small>
    [[gnu::noinline]] void walk_row_batches_eight(int64_t lo, int64_t hi, const Edge& left, const Edge& right,
                                                  const Small& shade);
    // An affine triangle of any width on a point-sampled fused chain: its planes are
    // set up in one vector pass and its spans tested and shaded in one pass each.
    template <bool kRamp, bool kTransparent, tvx::render::DepthSpan::Mode kMode>
    void walk_small();
    // The same with the chain's one-pass form `shade` read already.
    template <bool kPerspective, class Small>
    [[gnu::always_inline]] void walk_small(Small& shade);
    // The same walk for a perspective triangle: its short spans in one pass.
    template <bool kRamp, bool kTransparent, tvx::render::DepthSpan::Mode kMode>
    void walk_small_perspective();
    // The same with the chain's one-pass form `shade` read already, out of line.
    template <class Small>
    [[gnu::noinline]] void walk_perspective_of(Small& shade);
    // A triangle of a run set up side by side with others, walked from entry `t` of `s`: its
    // gradients, rows and edges, and the small walk's planes into `shade`; the perspective walk
    // out of line.
    template <bool kPerspective, class Set, class Small>
    void walk_set_up(const Set& s, int32_t t, const uint32_t* vertices, Small& shade);
    template <class Set, class Small>
    [[gnu::noinline]] void walk_set_up_perspective(const Set& s, int32_t t, const uint32_t* vertices, Small& shade);
    // The chain's stages take the triangle's gradients, once per triangle, before its first span
    // that the general path shades.
    void init_stages() {
        if (!stages_ready_) {
            manager_.InitTriangle(gradient_, vertices_);
            if (line_spans_) prepare_line_spans();
        }
        stages_ready_ = true;
    }
    // The fused chain's one-call loop of perspective spans, with the triangle's planes.
    void prepare_line_spans();
    // Counts the pixels the bump chain's span loop drew towards its light-angle tables.
    void count_line_pixels() {
        bump_->CountSpanPixels(line_pixels_);
        line_pixels_ = 0;
    }
    // Each writes the record's line and runs and answers its length in words.
    int32_t write_affine(int32_t start, float xl, float centre);
    int32_t write_perspective(int32_t start, int32_t count, float xl, float xr, float centre, const Edge& left,
                              const Edge& right);
    // write_perspective with the line the row walk worked out for the span (the same values).
    int32_t write_perspective_from(int32_t start, int32_t count, float xl, float xr, float centre,
                                   const RecordLine& line, const Edge& right);
    int32_t write_divided_runs(Union32* rec, int32_t w, float p, float ql, float r) const;
    int32_t write_scaled_runs(Union32* rec, int32_t w, float pos, float r) const;
    Edge make_edge(int32_t a, int32_t b, bool perspective) const;
    float q(float x, float y) const { return tvx::render::rules::plane_at(dz_dx_, dz_dy_, z_origin_, x, y); }
    float X(int32_t i) const { return corner_[i][0]; }
    float Y(int32_t i) const { return corner_[i][1]; }
    float Z(int32_t i) const { return corner_[i][2]; }
    // Asks for the depth and frame cache lines of `count` pixels from `start` in `row`.
    void prefetch_row(int64_t row, int64_t start, int32_t count) const;
    // A perspective span of `row` short enough for the one-call loop (its record would hold one
    // pair per visible run): tested and shaded there from its line (start x, y, rise `slope`,
    // scale, first pixel's position `pos`) and first depth z, in the bump chain's loop (kBump) or
    // the fused chain's; answers its visible pixel count.
    template <bool kBump>
    int32_t line_span_at(int64_t row, int32_t start, int32_t count, uint32_t z, uint32_t dz, float x, float y,
                         float slope, float scale, float pos);
    void begin_record(int32_t start, int64_t row);
    // Closes the record begun last: its length in words and its visible pixel count.
    void end_record(int32_t words, int32_t visible);
    bool ensure_buffers();

    CTvx_ShaderManager manager_;
    // The chain's one-pass form, which shades short affine spans without records (null: none).
    const tvx::render::FusedChain* fused_ = nullptr;
    // Its loop that tests and shades a short affine span in one pass (null: none).
    tvx::render::FusedChain::TestedSpan tested_span_ = nullptr;
    // The small-triangle walk of the chain and depth mode (null: none).
    void (CTvx_PolyFiller::*small_walk_)() = nullptr;
    // RenderRun's loop for that walk (null: none).
    void (CTvx_PolyFiller::*small_run_)(const uint32_t* const*, int32_t, int32_t) = nullptr;
    // The perspective triangles' walk of the chain and depth mode (null: none).
    void (CTvx_PolyFiller::*small_walk_perspective_)() = nullptr;
    // The bump chain's one-pass form (null: none).
    const tvx::render::FusedBump* bump_ = nullptr;
    // Whether the chain has the one-call loop of long perspective spans; the loop of the current
    // triangle (null: none) and the chain as it reads it: the fused chain's, or the bump chain's.
    bool line_spans_ = false;
    tvx::render::WideLineSpanLoop line_span_ = nullptr;
    tvx::render::WideChainBatch line_batch_{};
    tvx::render::WideBumpLineLoop bump_line_span_ = nullptr;
    tvx::render::WideBumpLanes bump_lanes_;
    // Pixels the bump chain's span loop drew since they were last counted.
    int32_t line_pixels_ = 0;
    bool stages_ready_ = false;
    const tvx::render::FillTarget* target_ = nullptr;
    int32_t entry_size_ = 3;
    int32_t data_size_ = 0;
    // The corners on the screen: x, y, depth (and a fourth lane of no meaning) each.
    alignas(16) float corner_[3][4] = {};
    tvx::render::GrowBuffer<Union32> span_buffer_;
    const uint32_t* vertices_ = nullptr;
    CTvx_TriGradientCalc gradient_{};
    float bottom_y_ = 0.0f;
    int32_t top_ = 0;
    int32_t bottom_ = 0;
    int32_t middle_ = 0;
    int32_t parity_ = 0;
    int32_t first_row_ = 0;
    float dz_dx_ = 0.0f;
    float dz_dy_ = 0.0f;
    float z_origin_ = 0.0f;
    int8_t order_[16];
    // The order tables by k / 2 for triangles set up eight at a time: the top, bottom and middle
    // corners, and the parity.
    alignas(32) int32_t order_lanes_[4][8];
    uint32_t chunk_mask_ = 0;
    bool transparent_ = false;
    bool ignore_depth_ = false;
    int32_t depth_mode_ = kTestUpdate;

    // Per triangle: the target's buffers, the rows it may draw and the perspective subdivision.
    uint32_t* frame_ = nullptr;
    int32_t frame_line_ = 0;  // words
    int32_t* depth_buffer_ = nullptr;
    int32_t depth_line_ = 0;  // words
    uint32_t* masks_ = nullptr;
    // Pixels per change-mask bit, as a shift.
    int32_t mask_shift_ = 0;
    int32_t width_ = 0;
    // The width as a float in each lane, for the row walks' column clamps (set with buffer_width_).
    alignas(16) float width4_[4] = {};
    // The mapping of vertex x, y, z to the screen: the products, then the sums (-0 for z, which
    // is only scaled: adding -0 keeps every value, a zero's sign included).
    alignas(16) float scale_[4] = {};
    alignas(16) float shift_[4] = {};
    int32_t row_first_ = 0;
    int32_t row_end_ = 0;
    int32_t subdivision_ = 0;
    bool shades_ = false;

    // The span buffer: records from word 0 to write_; a record is begun only when the largest
    // record of the render width fits behind the flush mark.
    int32_t buffer_width_ = -1;
    int32_t write_ = 0;
    int32_t records_ = 0;
    int32_t record_start_ = 0;
    int64_t shaded_pixels_ = 0;
};
