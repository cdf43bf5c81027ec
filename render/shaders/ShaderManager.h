// A filler's chain of span shaders: which stages run, which span buffers each is bound to, and the
// batch layout of the packed scratch buffers.
#pragma once

#include <cstdint>

#include "render/Config.h"
#include "render/shaders/FusedBump.h"
#include "render/shaders/FusedChain.h"
#include "render/shaders/Shader.h"
#include "render/shaders/WideBilinear.h"

// The rasterizer that runs a chain learns the chain's entry size from it when a stage is added; it
// implements this, so that the chain never reaches back into the rasterizer.
class CTvx_ChainEntrySink {
public:
    virtual void SetEntrySize(int32_t n) = 0;

protected:
    ~CTvx_ChainEntrySink() = default;
};

class CTvx_ShaderManager {
public:
    CTvx_ShaderManager() = default;
    CTvx_ShaderManager(const CTvx_ShaderManager&) = delete;
    CTvx_ShaderManager& operator=(const CTvx_ShaderManager&) = delete;

    void SetPolyFiller(CTvx_ChainEntrySink* filler) { filler_ = filler; }
    // The span buffer table the stages are bound to (slot 0 the frame base, 1-7 scratch) and the
    // location of the scratch block pointer that backs slots 1-7.
    void SetBuffers(uint32_t** table, uint32_t* const* scratch);
    // Appends a stage bound to the buffer indices of `moniker` (ending with -1) and tells the
    // filler the chain's new entry size. Answers false (and adds nothing) when the chain is full
    // or the moniker names a buffer that does not exist.
    bool AddMoniker(CTvx_Shader* shader, const int32_t* moniker);
    // Binds every stage to this chain's buffers and data offsets.
    void Init();
    // Lets the stages that need it derive their gradients from the triangle's vertex words.
    void InitTriangle(const CTvx_TriGradientCalc& g, const uint32_t* vertices);
    // Lays out the scratch buffers for `pixels` packed values, points slot 0 at `frame` (the render
    // frame's first pixel, which the records' pixel indices count from) and runs every stage.
    void DoSpans(int32_t spans, int32_t pixels, const Union32* records, uint32_t* frame);

    // Whether a batch of any size goes through a 256-bit one-pass loop that needs no scratch
    // buffers, so that the filler can hand over all its records at once.
    bool TakesWholeBatches() const {
        return stage_count_ > 0 && !stages_[0].shader->IsReferencePath() && tvx::render::WideVectors() &&
               (fused_.Active() || bump_.Active());
    }
    // Runs such a chain over `spans` records, whatever their pixel count.
    void DoWholeBatch(int32_t spans, int32_t pixels, const Union32* records, uint32_t* frame);

    // The chain's one-pass form, when it has one and the specialised paths are on; else null.
    const tvx::render::FusedChain* GetFused() const {
        return fused_.Active() && !stages_[0].shader->IsReferencePath() ? &fused_ : nullptr;
    }

    // The bump chain's one-pass form, likewise.
    const tvx::render::FusedBump* GetBump() const {
        return bump_.Active() && !stages_[0].shader->IsReferencePath() ? &bump_ : nullptr;
    }

    int32_t GetStageCount() const { return stage_count_; }
    CTvx_Shader* GetStage(int32_t i) const { return i >= 0 && i < stage_count_ ? stages_[i].shader : nullptr; }
    const CTvx_ShadePixelBuffer& GetBinding(int32_t i) const { return stages_[i].binding; }
    int32_t GetDataWords() const { return data_words_; }
    // Where stage i's words begin among a vertex's data words.
    int32_t GetDataOffset(int32_t i) const { return i >= 0 && i < stage_count_ ? stages_[i].data_offset : 0; }

private:
    struct Stage {
        CTvx_Shader* shader = nullptr;
        CTvx_ShadePixelBuffer binding;
        int32_t data_offset = 0;
        int32_t count_offset = 0;
    };

    CTvx_ChainEntrySink* filler_ = nullptr;
    uint32_t* const* scratch_ = nullptr;
    uint32_t** table_ = nullptr;
    Stage stages_[tvx::render::kMaxStages];
    Stage* init_list_[tvx::render::kMaxStages] = {};
    int32_t stage_count_ = 0;
    int32_t init_count_ = 0;
    int32_t data_words_ = 0;
    int32_t second_count_ = 0;
    // The one-pass form of the chain, when it has one (the specialised path only).
    tvx::render::FusedChain fused_;
    tvx::render::FusedBump bump_;
};
