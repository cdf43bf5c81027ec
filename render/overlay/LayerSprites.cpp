// Sprite layer: the sprite list, two clipped polygons per sprite, and the hit test that solves for
// the texture coordinates under the pointer.
#include "render/overlay/LayerSprites.h"

#include <cmath>

#include "fileformat/io/Bytes.h"
#include "render/device/RenderDevice.h"
#include "render/tlpolygon/TLLayout.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "render/tlpolygon/VVClipper.h"
#include "scene/textures/Texture.h"

namespace {

bool finite(const CTvx_Vector2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

CTvx_Vector2D sub(const CTvx_Vector2D& a, const CTvx_Vector2D& b) { return {a.x - b.x, a.y - b.y}; }

// z of (a x b): positive when b turns clockwise from a on a y-down screen.
float cross(const CTvx_Vector2D& a, const CTvx_Vector2D& b) { return a.x * b.y - a.y * b.x; }

// The four corners of a sprite in window pixels.
void pixel_corners(const CTvx_Vector2D& pos, const CTvx_Vector2D& right, const CTvx_Vector2D& down,
                   CTvx_Vector2D out[4]) {
    out[0] = pos;
    out[1] = {pos.x + right.x, pos.y + right.y};
    out[2] = {out[1].x + down.x, out[1].y + down.y};
    out[3] = {pos.x + down.x, pos.y + down.y};
}

uint8_t outcode(const CTvx_Vector2D& v) {
    using namespace tvx::render::outcode;
    uint8_t code = kProjected;
    if (v.x > 1.0f) code |= kXBelowZ;
    if (v.x < -1.0f) code |= kXAboveMinusZ;
    if (v.y > 1.0f) code |= kYBelowZ;
    if (v.y < -1.0f) code |= kYAboveMinusZ;
    return code;
}

}  // namespace

// ---- sprite ----

void CTvx_LSprite::SetSimpleRect(int32_t width, int32_t height, int32_t source_x, int32_t source_y) {
    if (!texture_ || texture_->GetWidth() == 0 || texture_->GetHeight() == 0) return;
    const float tw = float(texture_->GetWidth());
    const float th = float(texture_->GetHeight());
    right_ = {float(width), 0.0f};
    down_ = {0.0f, float(height)};
    const float u0 = float(source_x) / tw;
    const float u1 = (float(source_x) + float(width)) / tw;
    const float v0 = float(source_y) / th;
    const float v1 = (float(source_y) + float(height)) / th;
    uv_[0] = {u0, v0};
    uv_[1] = {u1, v0};
    uv_[2] = {u1, v1};
    uv_[3] = {u0, v1};
}

void CTvx_LSprite::InsertAfter(CTvx_LSprite* s) {
    if (!s || s == this) return;
    s->next_ = next_;
    s->previous_ = this;
    if (next_) next_->previous_ = s;
    next_ = s;
}

void CTvx_LSprite::DisconnectNKill() {
    if (head_) return;
    if (previous_) previous_->next_ = next_;
    if (next_) next_->previous_ = previous_;
    delete this;
}

// ---- layer ----

CTvx_LayerSprites::CTvx_LayerSprites() {
    AddID(tvx::fourcc("LSPR"));
    head_.head_ = true;
}

CTvx_LayerSprites::~CTvx_LayerSprites() {
    while (CTvx_LSprite* s = head_.next_) s->DisconnectNKill();
}

CTvx_LSprite* CTvx_LayerSprites::CreateSprite(CTvx_Vector2D position, CTvx_Texture* texture) {
    auto* s = new CTvx_LSprite();
    s->position_ = position;
    s->texture_ = texture;
    if (texture && texture->GetWidth() > 0 && texture->GetHeight() > 0) {
        s->right_ = {float(texture->GetWidth()), 0.0f};
        s->down_ = {0.0f, float(texture->GetHeight())};
    }
    head_.InsertAfter(s);
    return s;
}

bool CTvx_LayerSprites::Render(CTvx_RenderDevice* device, CTvx_TLPolygonList* list) {
    using namespace tvx::render::tl;
    if (!device || !list) return true;
    const float w = float(device->GetWidth());
    const float h = float(device->GetHeight());
    if (!(w > 0.0f) || !(h > 0.0f)) return true;
    CTvx_VVClipper* clipper = device->GetVVClipper();
    const int32_t floats = vertex_floats(kKindConstant, 1);
    const int32_t colours = colour_words(kKindConstant, 1);

    for (CTvx_LSprite* s = head_.next_; s; s = s->next_) {
        if (!s->visible_ || !s->texture_) continue;
        CTvx_Vector2D px[4];
        pixel_corners(s->position_, s->right_, s->down_, px);
        // Pixel (px, py) becomes the projected vertex (1 - 2px/W, 2py/H - 1), which the device maps
        // back onto that pixel.
        CTvx_Vector2D q[4];
        uint8_t code[4];
        bool usable = true;
        uint8_t code_union = 0;
        for (int k = 0; k < 4; ++k) {
            q[k] = {1.0f - 2.0f * px[k].x / w, 2.0f * px[k].y / h - 1.0f};
            usable = usable && finite(q[k]) && finite(s->uv_[k]);
            code[k] = outcode(q[k]);
            code_union |= code[k];
        }
        // Nothing that is not a number may reach the clipper or the filler, and a sprite reaching
        // outside the area cannot be drawn without the clipper.
        if (!usable || (!clipper && (code_union & tvx::render::outcode::kPlanes) != 0)) continue;

        const bool transparent = !s->alpha_blend_ && (s->colour_ >> 24) != 0xFF;
        uint32_t flags = kIgnoreDepth;
        if (s->alpha_blend_) flags |= kTextureAlpha;
        if (transparent) flags |= kTransparent;
        Slot* block = list->AllocTLHeader(polygon_block_slots(kKindConstant, 1, transparent));
        block[kHeaderSlot].set_word(make_header(kKindConstant, 1, uint32_t(floats), uint32_t(colours), flags));
        if (transparent) block[alpha_slot(kKindConstant)].set_word(s->colour_ & 0xFF000000u);
        block[layer_bilinear_slot(kKindConstant, 0, transparent)].set_word(GetBilinear() ? 1 : 0);
        block[layer_texture_slot(kKindConstant, 0, transparent)].set_pointer(s->texture_.get());

        static constexpr int kCorners[2][3] = {{0, 1, 2}, {2, 3, 0}};
        CTvx_TLPolygon* polygons[2];
        polygons[0] = list->AllocTLPolygons(2);
        polygons[1] = polygons[0]->next;
        list->AddTLPolygons(polygons[0]);
        for (int i = 0; i < 2; ++i) {
            uint32_t* words = list->AllocTLData(colours + 3 * floats);
            words[0] = 0;
            words[1] = s->colour_;
            uint32_t* vertex = words + colours;
            for (int k : kCorners[i]) {
                set_float(vertex, kVertexX, q[k].x);
                set_float(vertex, kVertexY, q[k].y);
                set_float(vertex, kVertexW, -0.5f);
                set_float(vertex, uv_position(kKindConstant, 0), s->uv_[k].x);
                set_float(vertex, uv_position(kKindConstant, 0) + 1, s->uv_[k].y);
                vertex += floats;
            }
            polygons[i]->header = block;
            polygons[i]->vertices = words;
        }
        if (clipper) {
            for (int i = 0; i < 2; ++i) {
                const uint8_t codes[3] = {code[kCorners[i][0]], code[kCorners[i][1]], code[kCorners[i][2]]};
                clipper->Clip(polygons[i], codes, list);
            }
        }
    }
    return true;
}

bool CTvx_LayerSprites::Hittest(CTvx_RenderDevice* device, float x, float y, CTvxItemHit* hit) {
    if (!device) return false;
    const float w = float(device->GetWidth());
    const float h = float(device->GetHeight());
    if (!(w > 0.0f) || !(h > 0.0f)) return false;
    const CTvx_Vector2D p{x, y};

    CTvx_LSprite* winner = nullptr;
    CTvx_Vector2D wq[4];
    for (CTvx_LSprite* s = head_.next_; s; s = s->next_) {
        if (!s->visible_ || !s->texture_) continue;
        CTvx_Vector2D px[4], q[4];
        pixel_corners(s->position_, s->right_, s->down_, px);
        bool usable = true;
        for (int k = 0; k < 4; ++k) {
            q[k] = {2.0f * px[k].x / w - 1.0f, 2.0f * px[k].y / h - 1.0f};
            usable = usable && finite(q[k]);
        }
        // A sprite without area contains every point of a line and has no coordinates to solve
        // for: it is never hit.
        if (!usable || cross(sub(q[1], q[0]), sub(q[3], q[0])) == 0.0f) continue;
        bool inside = true;
        for (int k = 0; k < 4 && inside; ++k)
            inside = cross(sub(q[(k + 1) % 4], q[k]), sub(p, q[k])) >= 0.0f;
        if (!inside) continue;
        // Later sprites in the list are older and drawn over the newer ones: the last one wins.
        winner = s;
        for (int k = 0; k < 4; ++k) wq[k] = q[k];
    }
    if (!winner) return false;
    if (!hit) return true;

    // Start from the point's place in the layer's own rectangle; a point on the edge from corner
    // 0 to corner 3 keeps it.
    float u = GetX1() != GetX0() ? (x - GetX0()) / (GetX1() - GetX0()) : 0.0f;
    float v = GetY1() != GetY0() ? (y - GetY0()) / (GetY1() - GetY0()) : 0.0f;
    if (!std::isfinite(u)) u = 0.0f;
    if (!std::isfinite(v)) v = 0.0f;
    const CTvx_Vector2D d = sub(p, wq[0]);
    for (int k = 2; k <= 3; ++k) {
        if (!(cross(sub(wq[k], wq[0]), d) < 0.0f)) continue;
        // p - q0 = s (q[k-1] - q0) + t (q[k] - q0).
        const CTvx_Vector2D a = sub(wq[k - 1], wq[0]);
        const CTvx_Vector2D b = sub(wq[k], wq[0]);
        float s, t;
        if (a.y == 0.0f) {
            // Corner k-1 level with corner 0: the y equation names t alone.
            t = d.y / b.y;
            s = (d.x - t * b.x) / a.x;
        } else {
            const float det = cross(a, b);
            s = cross(d, b) / det;
            t = cross(a, d) / det;
        }
        if (std::isfinite(s) && std::isfinite(t)) {
            const CTvx_Vector2D* uv = winner->uv_;
            u = uv[0].x + s * (uv[k - 1].x - uv[0].x) + t * (uv[k].x - uv[0].x);
            v = uv[0].y + s * (uv[k - 1].y - uv[0].y) + t * (uv[k].y - uv[0].y);
        }
        break;
    }
    hit->item = this;
    hit->sprite = winner;
    hit->texel_valid = true;
    hit->colour = winner->texture_->GetTexel(u, v);
    hit->u = u;
    hit->v = v;
    return true;
}
