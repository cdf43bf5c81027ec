// The wavelet texture ("WAVL"): a coded still image that refines its whole picture pass by pass
// as its bytes arrive; black texels end up with alpha 0, all others with alpha 0xFF.
#pragma once

#include "scene/textures/Texture.h"

class LSObj;

class CTvx_TexWAVL : public CTvx_Texture {
public:
    CTvx_TexWAVL();
    ~CTvx_TexWAVL() override;

    bool Load(CTvx_HunkFile* file) override;
    bool Stream(CTvx_HunkFile* file, int32_t unread, int32_t buffered, bool last) override;
    void Purge() override;

    // A copy of the coded image, its length, the stream state, the received count, the name, the
    // size, the texels and the touch count, without a decoder. Null when memory is short.
    CTvx_TexWAVL* CloneThis();

    int32_t GetCodedLength() const { return coded_length_; }
    const unsigned char* GetCodedImage() const { return coded_.get(); }
    // Bytes of the coded-byte buffer allocated so far: it grows as the coded bytes arrive and is
    // as long as the coded image once they all have.
    int32_t GetCodedCapacity() const { return coded_capacity_; }

protected:
    // The decoder over the coded-byte buffer and the texels; its work buffer is charged to the
    // texture's budget.
    virtual LSObj* NewDecoder(char* stream, char* pixels);

private:
    // Calls the decoder until it needs bytes, completes or fails; a preview or the complete image
    // counts as a change, the first one is announced with 1002. A decoder refused its work buffer
    // by the budget leaves the texture without texels, as one past the budget is; answers false
    // then.
    // A decoder that fails notes it as `file`'s fault, when a record is being read.
    bool decode(const CTvx_HunkFile* file = nullptr);
    // Drops what an earlier picture left and allocates the coded-byte buffer and the texels;
    // false when the sizes are refused (nothing allocated) or memory is short.
    bool begin(uint32_t width, uint32_t height, int32_t coded_length);
    void drop_coded();
    // Makes room for `needed` coded bytes (at most the coded length), moving the bytes so far and
    // re-pointing the decoder; false when memory is short.
    bool reserve_coded(int64_t needed);
    void end_decoder();

    std::unique_ptr<unsigned char[]> coded_;
    int32_t coded_length_ = 0;
    int32_t coded_capacity_ = 0;
    int32_t state_ = 0;
    int32_t received_ = 0;
    tvx::scene::StreamedName name_;
    LSObj* decoder_ = nullptr;
    bool announced_ = false;
    // Set by the decoder when the budget refuses its work buffer.
    bool over_budget_ = false;
};

void* _TvxHiddenCTvx_TexWAVLFactory();
