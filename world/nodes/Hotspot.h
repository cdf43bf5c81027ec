// Hotspots: clickable rectangles on a texture, optionally with a picture (the alter ego) that is
// swapped into the texture under the rectangle and back.
#pragma once

#include "fileformat/Text.h"
#include "nodes/Node.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tvx::scene {
class WorldBudget;
}

class CTvx_HunkFile;
class CTvx_TexCI24;
class CTvx_Texture;
class SWproperty2;

class SWhotspot : public SWnode {
public:
    // Type 2: no texture, no alter ego, the rectangle at (0, 0) of 0.1 by 0.1, patch 0 by 0.
    SWhotspot();
    ~SWhotspot() override;

    // Reads the sub-records of a "TXHS" record up to "END " or the record's end. Answers true.
    bool Load(CTvx_HunkFile* file);
    // The budget the alter ego's texels are charged to: the world's. A hotspot is no container
    // of the scene's tree, so it is told the budget before it loads.
    void SetBudget(std::shared_ptr<tvx::scene::WorldBudget> budget) { budget_ = std::move(budget); }

    // A copy of the text; none for none.
    void settexname(const char* name) { texname_ = tvx::copy_text(name); }
    const char* gettexname() const { return texname_.get(); }
    // The texture, whose name becomes the texture name.
    void settex(CTvx_Texture* texture);
    // The texture, looked up by name through the root's world the first time it is needed.
    CTvx_Texture* gettex();

    // Whether the texture coordinates fall strictly inside the rectangle; a negative coordinate
    // is first moved up by 1, once.
    bool testhit(float u, float v) const;
    // The first following sibling that is a hotspot on the texture (any hotspot for none).
    SWhotspot* getnext(CTvx_Texture* texture);

    // Takes the picture (destroying the one before) and lowers the patch to its size; none
    // leaves no alter ego and a patch of 0 by 0.
    void SetAlterEgo(CTvx_TexCI24* picture);
    CTvx_TexCI24* GetAlterEgo() const { return alterego_.get(); }
    bool GetAlterEgoStatus() const { return shown_; }
    // Swaps the alter ego into the texture (true) or the saved pixels back (false); answers
    // whether anything changed. Only the part of the patch that lies inside both the texture and
    // the alter ego is swapped.
    bool SetAlterEgoStatus(bool show);

    float getu() const { return u_; }
    float getv() const { return v_; }
    float getw() const { return w_; }
    float geth() const { return h_; }
    void setrect(float u, float v, float w, float h) {
        u_ = u;
        v_ = v;
        w_ = w;
        h_ = h;
    }
    int32_t getpatchwidth() const { return patch_w_; }
    int32_t getpatchheight() const { return patch_h_; }
    void setpatchsize(int32_t w, int32_t h) {
        patch_w_ = w;
        patch_h_ = h;
    }

private:
    // The texture area the last show swapped, in texels, with the texture's size at that time;
    // (ax, ay) is the alter-ego texel that goes to (x, y).
    struct Area {
        int32_t x = 0, y = 0, w = 0, h = 0;
        int32_t ax = 0, ay = 0;
        uint32_t tex_w = 0, tex_h = 0;
    };

    void readgeometry(CTvx_HunkFile* file);
    Area cliparea(CTvx_Texture* texture) const;

    // The "Name" property views this mirror of the node's name, so that a property reset, which
    // leaves views alone, never wipes a name that was set without an initial value.
    std::unique_ptr<SWproperty2> namemirror_;
    tvx::Text texname_;
    CTvx_Texture* texture_ = nullptr;
    std::unique_ptr<CTvx_TexCI24> alterego_;
    std::shared_ptr<tvx::scene::WorldBudget> budget_;
    std::vector<uint32_t> saved_;
    Area area_;
    bool hassaved_ = false;
    bool shown_ = false;
    float u_ = 0.0f;
    float v_ = 0.0f;
    float w_ = 0.1f;
    float h_ = 0.1f;
    int32_t patch_w_ = 0;
    int32_t patch_h_ = 0;
};
