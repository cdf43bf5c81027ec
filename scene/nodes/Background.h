// The background ("BGDI") that fills the render frame behind the scene: a colour, or a texture
// tiled one texel per pixel or stretched over the frame.
#pragma once

#include "fileformat/records/Container.h"
#include "scene/textures/TextureLink.h"

#include <cstdint>

class CTvx_Texture;
class CTvx_TexCIG8;

class CTvx_Background : public CTvx_Container {
public:
    CTvx_Background();
    explicit CTvx_Background(int32_t colour);
    // The texture (and the depth texture) become children of the background.
    CTvx_Background(CTvx_Texture* texture, int32_t mode);
    CTvx_Background(CTvx_Texture* texture, CTvx_TexCIG8* depth, int32_t mode);
    ~CTvx_Background() override;

    // Mode, then colour.
    bool Load(CTvx_HunkFile* file) override;
    bool Save(CTvx_HunkFile* file) override;
    // Binds the first colour texture and the first grey texture among its children as they
    // report themselves loaded or changed.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    int32_t GetColor() const { return colour_; }
    // 0 tiles the texture; any other value stretches it.
    int32_t GetMode() const { return mode_; }
    CTvx_Texture* GetTex() const { return texture_.get(); }
    CTvx_TexCIG8* GetTexZ() const;
    // Does not mark the background changed.
    void SetColor(int32_t colour) { colour_ = colour; }
    // Marks it changed only when the mode differs.
    void SetMode(int32_t mode);
    // Records the texture (without linking it) and marks the background changed.
    void SetTex(CTvx_Texture* texture);
    void SetTexZ(CTvx_TexCIG8* depth);
    // The changed flag, cleared by asking.
    bool GetUpdate();
    void SetUpdate(bool changed) { changed_ = changed; }

private:
    bool is_child(const CTvx_Container* c) const;
    // A deleted texture has cleared a link: the blitter drops the picture it derived from it.
    static void texture_gone(void* background);

    int32_t colour_ = 0;
    int32_t mode_ = 0;
    // Usually children of the background, but `SetTex` takes any texture, and a child may be
    // unlinked and deleted on its own: the links go null when a texture is deleted.
    tvx::scene::TextureLink texture_{texture_gone, this};
    tvx::scene::TextureLink depth_{texture_gone, this};  // only ever a grey texture
    bool changed_ = true;
};

void* _TvxHiddenCTvx_BackgroundFactory();
