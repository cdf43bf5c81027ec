// The shader manager: chain building, stage binding and the per-batch buffer layout.
#include "render/shaders/ShaderManager.h"

using tvx::render::kMaxBindings;
using tvx::render::kMaxStages;
using tvx::render::kSpanBuffers;

// Both arguments are kept as addresses, not read here. The scratch pointer is read again in every
// DoSpans, so the block behind it may change between batches. AddMoniker refuses stages until a
// table is set.
void CTvx_ShaderManager::SetBuffers(uint32_t** table, uint32_t* const* scratch) {
    table_ = table;
    scratch_ = scratch;
}

bool CTvx_ShaderManager::AddMoniker(CTvx_Shader* shader, const int32_t* moniker) {
    // One record stays free so that the stage list always ends at a record without a shader.
    if (shader == nullptr || table_ == nullptr || stage_count_ >= kMaxStages - 1) return false;
    int32_t n = 0;
    // The whole moniker is checked before any member changes, so a refusal leaves the chain as it
    // was. A null moniker binds no buffers.
    while (moniker != nullptr && moniker[n] >= 0) {
        if (moniker[n] >= kSpanBuffers || n >= kMaxBindings) return false;
        ++n;
    }
    Stage& s = stages_[stage_count_];
    s.shader = shader;
    // Offsets are the running totals before this stage: stages of 4 and 2 words get offsets 0 and
    // 4, and data_words_ ends at 6.
    s.data_offset = data_words_;
    s.count_offset = second_count_;
    int32_t words = 0, count = 0;
    const int32_t flags = shader->GetDataSize(words, count);
    data_words_ += words;
    second_count_ += count;
    if ((flags & CTvx_Shader::kNeedsInitTriangle) != 0) init_list_[init_count_++] = &s;
    s.binding.count = n;
    for (int32_t i = 0; i < n; ++i) {
        // The binding holds the address of the table slot rather than the buffer, so DoSpans can
        // repoint the slots for each batch without binding again.
        s.binding.entries[i].slot = &table_[moniker[i]];
        s.binding.entries[i].frame = moniker[i] == 0 ? 0xFFFFFFFFu : 0u;
    }
    ++stage_count_;
    if (filler_ != nullptr) filler_->SetEntrySize(data_words_);
    CTvx_Shader* shaders[kMaxStages];
    const CTvx_ShadePixelBuffer* bindings[kMaxStages];
    for (int32_t i = 0; i < stage_count_; ++i) {
        shaders[i] = stages_[i].shader;
        bindings[i] = &stages_[i].binding;
    }
    // Detection sees the whole chain, so it is repeated after each added stage.
    fused_.Detect(shaders, bindings, stage_count_);
    bump_.Detect(shaders, bindings, stage_count_);
    return true;
}

void CTvx_ShaderManager::Init() {
    // Each stage is given the word total of the complete chain, so Init has to follow the last
    // AddMoniker.
    for (int32_t i = 0; i < stage_count_; ++i)
        stages_[i].shader->Init(data_words_, stages_[i].data_offset, &stages_[i].binding);
}

void CTvx_ShaderManager::InitTriangle(const CTvx_TriGradientCalc& g, const uint32_t* vertices) {
    // Three words precede the stage data of a vertex, so a stage with data offset 4 starts reading
    // at word 7.
    for (int32_t i = 0; i < init_count_; ++i)
        init_list_[i]->shader->InitTriangle(g, vertices + 3 + init_list_[i]->data_offset);
}

void CTvx_ShaderManager::DoSpans(int32_t spans, int32_t pixels, const Union32* records, uint32_t* frame) {
    if (stage_count_ == 0 || table_ == nullptr) return;
    table_[0] = frame;
    uint32_t* scratch = *scratch_;
    // With 100 pixels, slot 1 starts at word 100 and slot 2 at word 200, so the block must hold
    // kSpanBuffers times pixels words. The 64-bit product keeps large batches from overflowing the
    // offset.
    for (int32_t i = 1; i < kSpanBuffers; ++i) table_[i] = scratch + int64_t(i) * pixels;
    // The first stage's path setting decides for the chain. A Run that answers true has drawn the
    // batch; otherwise the stages run one by one, in the order they were added, below.
    if (!stages_[0].shader->IsReferencePath() && (fused_.Run(spans, pixels, records) || bump_.Run(spans, pixels, records)))
        return;
    for (int32_t i = 0; i < stage_count_; ++i) stages_[i].shader->DoSpans(spans, pixels, records);
}

void CTvx_ShaderManager::DoWholeBatch(int32_t spans, int32_t pixels, const Union32* records, uint32_t* frame) {
    // Only slot 0 is bound: the one-pass loops read no scratch buffer.
    table_[0] = frame;
    if (!fused_.Run(spans, pixels, records)) bump_.Run(spans, pixels, records);
}
