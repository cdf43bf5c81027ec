// Hotspots: the "TXHS" record, the hit test and the clipped swap of the alter ego.
#include "world/nodes/Hotspot.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "interact/values/Property.h"
#include "interact/values/Value.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/Texture.h"
#include "nodes/NodeRecord.h"
#include "nodes/NodeHost.h"
#include "world/core/WorldLookups.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace tvx::nodes;

SWhotspot::SWhotspot() : SWnode(kNodeHotspot) {
    // The name is set directly, without an initial value; a view is left alone by a property
    // reset, where the plain mirror would copy its empty initial value over the name.
    if (SWproperty2* p = SWproperties2::findbyname("Name")) SWproperties2::remove(p);
    namemirror_ = std::make_unique<SWproperty2>(namestorage());
    auto* name = new SWproperty2(tvx::interact::kKindString, namemirror_.get(), 0);
    name->setname("Name");
    name->setflags(tvx::interact::kPropertyBuiltinFlags);
    SWproperties2::add(&name);
}

// The view goes before the mirror it reads, and the mirror before the name it mirrors.
SWhotspot::~SWhotspot() {
    if (SWproperty2* p = SWproperties2::findbyname("Name")) SWproperties2::remove(p);
    namemirror_.reset();
}

bool SWhotspot::Load(CTvx_HunkFile* file) {
    if (!file) return true;
    tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == tvx::fourcc("TXHB") || tag == tvx::fourcc("CI24"); },
        [this](uint32_t tag, CTvx_HunkFile& sub) {
            if (tag == tvx::fourcc("TXHB")) {
                readgeometry(&sub);
            } else {
                auto picture = std::make_unique<CTvx_TexCI24>();
                // Past the budget the picture keeps no texels, and nothing is swapped in.
                picture->SetBudget(budget_);
                picture->Load(&sub);
                alterego_ = std::move(picture);
            }
            return true;
        });
    return true;
}

void SWhotspot::readgeometry(CTvx_HunkFile* file) {
    char* texname = nullptr;
    file->Get(texname);
    texname_.reset(texname);
    // The name goes in directly: the "Name" property keeps no initial value.
    read_name_and_id(this, file);
    file->Get(u_);
    file->Get(v_);
    file->Get(w_);
    file->Get(h_);
    file->Get(patch_w_);
    file->Get(patch_h_);
}

void SWhotspot::settex(CTvx_Texture* texture) {
    texture_ = texture;
    if (texture) settexname(texture->GetName());
}

CTvx_Texture* SWhotspot::gettex() {
    if (texture_ || !texname_) return texture_;
    auto* root = static_cast<SWrootnode*>(getroot());
    // The textures are those of the engine object of the world whose tree holds the hotspot.
    if (SWnodehost* host = root ? root->gethost() : nullptr) texture_ = FindTexture(host->getobj(), texname_.get());
    return texture_;
}

bool SWhotspot::testhit(float u, float v) const {
    if (u < 0.0f) u += 1.0f;
    if (v < 0.0f) v += 1.0f;
    return u > u_ && u < u_ + w_ && v > v_ && v < v_ + h_;
}

SWhotspot* SWhotspot::getnext(CTvx_Texture* texture) {
    for (SWnode* n = getnextsibling(); n; n = n->getnextsibling()) {
        if (!(n->gettype() & kNodeHotspot)) continue;
        auto* h = static_cast<SWhotspot*>(n);
        if (!texture || h->gettex() == texture) return h;
    }
    return nullptr;
}

void SWhotspot::SetAlterEgo(CTvx_TexCI24* picture) {
    alterego_.reset(picture);
    if (!picture) {
        patch_w_ = patch_h_ = 0;
        return;
    }
    patch_w_ = int32_t(std::min<int64_t>(patch_w_, picture->GetWidth()));
    patch_h_ = int32_t(std::min<int64_t>(patch_h_, picture->GetHeight()));
}

SWhotspot::Area SWhotspot::cliparea(CTvx_Texture* texture) const {
    Area a;
    a.tex_w = texture->GetWidth();
    a.tex_h = texture->GetHeight();
    if (!texture->Get32Bit() || !alterego_->Get32Bit()) return a;
    const double x0 = std::trunc(double(u_) * double(a.tex_w));
    const double y0 = std::trunc(double(v_) * double(a.tex_h));
    auto in_range = [](double d) { return std::isfinite(d) && d >= INT32_MIN && d <= INT32_MAX; };
    if (!in_range(x0) || !in_range(y0)) return a;
    // Negative sizes count as 0; the alter ego supplies no more than its own texels.
    const int64_t w = std::min<int64_t>(std::max(patch_w_, 0), alterego_->GetWidth());
    const int64_t h = std::min<int64_t>(std::max(patch_h_, 0), alterego_->GetHeight());
    const int64_t left = std::max<int64_t>(int64_t(x0), 0);
    const int64_t top = std::max<int64_t>(int64_t(y0), 0);
    const int64_t right = std::min<int64_t>(int64_t(x0) + w, a.tex_w);
    const int64_t bottom = std::min<int64_t>(int64_t(y0) + h, a.tex_h);
    if (right <= left || bottom <= top) return a;
    a.x = int32_t(left);
    a.y = int32_t(top);
    a.w = int32_t(right - left);
    a.h = int32_t(bottom - top);
    a.ax = int32_t(left - int64_t(x0));
    a.ay = int32_t(top - int64_t(y0));
    return a;
}

bool SWhotspot::SetAlterEgoStatus(bool show) {
    if (show) {
        if (shown_ || !alterego_) return false;
        CTvx_Texture* texture = gettex();
        if (!texture) return false;
        const Area a = cliparea(texture);
        saved_.resize(size_t(a.w) * size_t(a.h));
        if (!saved_.empty()) {
            uint32_t* texels = texture->Get32Bit();
            const uint32_t* ego = alterego_->Get32Bit();
            const size_t ego_w = alterego_->GetWidth();
            for (int32_t r = 0; r < a.h; ++r) {
                uint32_t* row = texels + size_t(a.y + r) * a.tex_w + size_t(a.x);
                std::memcpy(&saved_[size_t(r) * size_t(a.w)], row, size_t(a.w) * sizeof(uint32_t));
                std::memcpy(row, ego + size_t(a.ay + r) * ego_w + size_t(a.ax), size_t(a.w) * sizeof(uint32_t));
            }
        }
        area_ = a;
        hassaved_ = true;
        texture->Invalidate();
        shown_ = true;
        return true;
    }
    if (!shown_ || !hassaved_) return false;
    CTvx_Texture* texture = gettex();
    if (texture) {
        uint32_t* texels = texture->Get32Bit();
        // The same place as the show, and only while the texture still has that size.
        const bool fits = texels && texture->GetWidth() == area_.tex_w && texture->GetHeight() == area_.tex_h;
        if (fits)
            for (int32_t r = 0; r < area_.h; ++r)
                std::memcpy(texels + size_t(area_.y + r) * area_.tex_w + size_t(area_.x),
                            &saved_[size_t(r) * size_t(area_.w)], size_t(area_.w) * sizeof(uint32_t));
        texture->Invalidate();
    }
    shown_ = false;
    return true;
}
