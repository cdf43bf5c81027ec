// Stretch item: record, texture binding by name, layout, the two-triangle quad and its hit test.
#include "render/overlay/StretchItem.h"

#include <cmath>
#include <cstring>

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "render/device/RenderDevice.h"
#include "render/tlpolygon/TLLayout.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/textures/Texture.h"

// Keeps a screen-aligned rectangle with a colour or a texture found by name, and turns it into two
// triangles or a hit record. Loading or linking the item sends it a message, on which it searches
// the tree for its texture and subscribes to later texture messages. Layout must run before Render
// and Hittest, since both work from the corners it stores. The group reuses the same field reader
// and writer for its nested payload, so a change to the field order affects both records.
TVX_CONTAINER_FACTORY(CTvxStretchItem, "STRI");

namespace {

using tvx::copy_text;
using tvx::Text;

// The pointer starts as null, so a read that leaves it untouched yields an empty Text.
Text read_text(CTvx_HunkFile* file) {
    char* s = nullptr;
    file->Get(s);
    return Text(s);
}

// Null equals nothing, not even another null, so an item without a texture name cannot pick up an
// unnamed texture.
bool same_text(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

CTvxStretchItem::CTvxStretchItem() {
    AddID(tvx::fourcc("STRI"));
    SetSaveable(true);
    SetHittest(false);
}

// The mode starts with neither the visible bit nor a minimum mode, and the setters below add them.
// Visible with min_mode 2 gives 0x10 | 0x4 | 0x2 = 0x16.
CTvxStretchItem::CTvxStretchItem(bool visible, float weight, float min_size, int32_t min_mode, uint32_t colour,
                                 uint32_t tex_colour, const char* tex_name)
    : min_size_(min_size), weight_(weight), mode_(tvx::render::overlay::kDrawPolygon), colour_(colour),
      tex_colour_(tex_colour) {
    AddID(tvx::fourcc("STRI"));
    SetSaveable(true);
    if (tex_name) tex_name_ = copy_text(tex_name);
    SetVisible(visible);
    SetMinMode(min_mode);
    SetHittest(false);
}

CTvxStretchItem::~CTvxStretchItem() = default;

// ---- record ----

void CTvxStretchItem::LoadItem(CTvx_HunkFile* file) {
    int32_t mode = 0;
    file->Get(mode);
    mode_ = uint32_t(mode);
    file->Get(colour_);
    file->Get(min_size_);
    file->Get(weight_);
    name_ = read_text(file);
    on_click_ = read_text(file);
    // The stored order puts the mouse-out text before the mouse-over text.
    on_mouse_out_ = read_text(file);
    on_mouse_over_ = read_text(file);
    // The record holds top, bottom, left, right, which is not the order the members are declared
    // in.
    file->Get(tex_top_);
    file->Get(tex_bottom_);
    file->Get(tex_left_);
    file->Get(tex_right_);
    tex_name_ = read_text(file);
    file->Get(tex_colour_);
}

// Must put the fields in exactly the order and types LoadItem() gets them, mouse-out before
// mouse-over included.
void CTvxStretchItem::SaveItem(CTvx_HunkFile* file) const {
    file->Put(int32_t(mode_));
    file->Put(colour_);
    file->Put(min_size_);
    file->Put(weight_);
    file->Put(name_.get());
    file->Put(on_click_.get());
    file->Put(on_mouse_out_.get());
    file->Put(on_mouse_over_.get());
    file->Put(tex_top_);
    file->Put(tex_bottom_);
    file->Put(tex_left_);
    file->Put(tex_right_);
    file->Put(tex_name_.get());
    file->Put(tex_colour_);
}

bool CTvxStretchItem::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    LoadItem(file);
    return true;
}

bool CTvxStretchItem::Save(CTvx_HunkFile* file) {
    if (!file) return false;
    SaveItem(file);
    return true;
}

// ---- texture binding ----

void CTvxStretchItem::SetName(const char* name) {
    if (name) name_ = copy_text(name);
}

void CTvxStretchItem::SetTextureName(const char* name) {
    if (!name) return;
    tex_name_ = copy_text(name);
    // Sent with the item itself as sender, so it takes the lookup branch of MessageHandler().
    // Outside a tree only the name is kept, and the lookup waits for the attached message.
    MessageHandler(tvx::kMsgLoaded, 0, nullptr, this);
}

// The cast is unchecked: callers pass only containers found by, or tested for, the "TXTB" id.
bool CTvxStretchItem::matches(CTvx_Container* texture) const {
    auto* t = static_cast<CTvx_Texture*>(texture);
    return same_text(tex_name_.get(), t->GetName()) && t->Get32Bit() != nullptr;
}

void CTvxStretchItem::find_texture() {
    const uint32_t group_id = tvx::fourcc("TXTR");
    const uint32_t texture_id = tvx::fourcc("TXTB");
    for (CTvx_Container* g = GetBase()->GetChild(group_id); g; g = g->GetNext(group_id))
        for (CTvx_Container* t = g->GetChild(texture_id); t; t = t->GetNext(texture_id))
            if (matches(t)) texture_ = static_cast<CTvx_Texture*>(t);
}

int32_t CTvxStretchItem::MessageHandler(int32_t message, int32_t, void*, CTvx_Container* sender) {
    const uint32_t texture_id = tvx::fourcc("TXTB");
    if (sender == this && (message == tvx::kMsgLoaded || message == tvx::kMsgAttached)) {
        if (tex_name_ && GetBase()) {
            find_texture();
            // Subscriptions are never merged by the tree: dropping this item's earlier ones first
            // keeps exactly one set however often the name is set or the item relinked.
            UnSubscribeAll();
            Subscribe(tvx::kMsgLoaded, texture_id);
            Subscribe(tvx::kMsgAttached, texture_id);
            Subscribe(tvx::kMsgTextureChanged, texture_id);
        }
        return 0;
    }
    // The id test has to come before matches(), which casts the sender to a texture.
    if ((message == tvx::kMsgLoaded || message == tvx::kMsgTextureChanged || message == tvx::kMsgAttached) &&
        sender && sender->HasID(texture_id) && matches(sender))
        texture_ = static_cast<CTvx_Texture*>(sender);
    return 0;
}

// ---- layout, drawing, hit test ----

float CTvxStretchItem::MinimumPixels(float width, float height) const {
    switch (GetMinMode()) {
    // With minimum 0.2 and a render width of 800 this gives 160 pixels.
    case 1: return min_size_ * width;
    case 2: return min_size_ * height;
    default: return min_size_;
    }
}

bool CTvxStretchItem::Layout(CTvx_RenderDevice* device, float x0, float x1, float y0, float y1, float sx, float sy) {
    const float w = device ? float(device->GetWidth()) : 0.0f;
    const float h = device ? float(device->GetHeight()) : 0.0f;
    // Without a render area there is no pixel to keep apart.
    if (x0 != x1 && w > 0.0f) x1 -= 1.0f / (16.0f * w);
    // A zero-height rectangle is left alone, as pulling its edge in would reverse it. At height
    // 800 the edge moves by 1 / 12800, while a pixel is 2 / 800 high.
    if (y0 != y1 && h > 0.0f) y1 -= 1.0f / (16.0f * h);
    x0_ = x0;
    x1_ = x1;
    y0_ = y0;
    y1_ = y1;
    sx_ = sx;
    sy_ = sy;
    return true;
}

bool CTvxStretchItem::Render(CTvx_RenderDevice*, CTvx_TLPolygonList* list) {
    using namespace tvx::render::tl;
    if (!GetVisible() || !list) return true;
    // Items are not clipped: a corner that is not a number must never reach the filler.
    if (!std::isfinite(x0_) || !std::isfinite(x1_) || !std::isfinite(y0_) || !std::isfinite(y1_)) return true;

    const bool textured = texture_.get() != nullptr;
    const bool alpha = GetAlphaBlending();
    const uint32_t opacity_colour = textured ? tex_colour_ : colour_;
    // A colour of 0x80FFFFFF has alpha 0x80, so the quad is transparent and its alpha slot
    // receives 0x80000000. A texture blended by its own alpha gets no such slot.
    const bool transparent = (opacity_colour >> 24) != 0xFF && !(textured && alpha);
    const uint32_t layers = textured ? 1 : 0;
    uint32_t flags = kIgnoreDepth;
    if (textured && alpha) flags |= kTextureAlpha;
    if (transparent) flags |= kTransparent;
    const int32_t floats = vertex_floats(kKindConstant, layers);
    const int32_t colours = colour_words(kKindConstant, layers);

    CTvx_TLPolygon* first = list->AllocTLPolygons(2);
    list->AddTLPolygons(first);

    // The slot count and the slot positions below depend on the same kind, layer count and
    // transparent flag; passing differing values would misplace the writes.
    Slot* block = list->AllocTLHeader(polygon_block_slots(kKindConstant, layers, transparent));
    block[kHeaderSlot].set_word(make_header(kKindConstant, layers, uint32_t(floats), uint32_t(colours), flags));
    if (transparent) block[alpha_slot(kKindConstant)].set_word(opacity_colour & 0xFF000000u);
    if (textured) {
        block[layer_bilinear_slot(kKindConstant, 0, transparent)].set_word(GetBilinear() ? 1 : 0);
        block[layer_texture_slot(kKindConstant, 0, transparent)].set_pointer(texture_.get());
    }

    // Corners top-left, top-right, bottom-right, bottom-left; the x axis of the projected
    // vertices runs the other way from the overlay's.
    const float cx[4] = {-x0_, -x1_, -x1_, -x0_};
    const float cy[4] = {y0_, y0_, y1_, y1_};
    const float cu[4] = {tex_left_, tex_right_ * sx_, tex_right_ * sx_, tex_left_};
    // The scale cuts the texture off instead of squeezing it: with top 0, bottom 1 and sy_ 0.5 the
    // lower edge samples at 0.5.
    const float cv[4] = {tex_top_, tex_top_, tex_bottom_ * sy_, tex_bottom_ * sy_};
    // Both triangles share the diagonal from corner 0 to corner 2 and run round the quad in the
    // same direction.
    static constexpr int kCorners[2][3] = {{0, 1, 2}, {2, 3, 0}};

    CTvx_TLPolygon* p = first;
    for (const auto& tri : kCorners) {
        // One allocation per triangle: the colour words first, then three vertices of `floats`
        // words each.
        uint32_t* words = list->AllocTLData(colours + 3 * floats);
        if (textured) {
            words[0] = 0;
            words[1] = tex_colour_;
        } else {
            words[0] = colour_;
        }
        uint32_t* vertex = words + colours;
        for (int k : tri) {
            set_float(vertex, kVertexX, cx[k]);
            set_float(vertex, kVertexY, cy[k]);
            // The same w at each corner keeps the texture mapping linear across the quad.
            set_float(vertex, kVertexW, -0.5f);
            if (textured) {
                set_float(vertex, uv_position(kKindConstant, 0), cu[k]);
                set_float(vertex, uv_position(kKindConstant, 0) + 1, cv[k]);
            }
            vertex += floats;
        }
        // Both triangles point at the one header block, but each has its own colour and vertex
        // words.
        p->header = block;
        p->vertices = words;
        p = p->next;
    }
    return true;
}

bool CTvxStretchItem::Hittest(CTvx_RenderDevice*, float x, float y, CTvxItemHit* hit) {
    // The strict comparisons reject empty rectangles and NaN, which also keeps the divisions below
    // from dividing by zero.
    if (!(x0_ < x && x < x1_ && y0_ < y && y < y1_)) return false;
    if (!hit) return true;
    hit->item = this;
    // Stays false for an untextured item, whose hit leaves u, v and sprite unwritten. A group
    // fills the record for itself first, and a child that is hit then overwrites it.
    hit->texel_valid = false;
    hit->colour = colour_;
    if (texture_) {
        // The whole texture across the rectangle, whatever texture rectangle and scales the
        // drawing uses: callers rely on these coordinates as they are.
        const float u = (x - x0_) / (x1_ - x0_);
        // With y0_ -1, y1_ 1 and y 0.5 this gives 1.5 / 2 = 0.75.
        const float v = (y - y0_) / (y1_ - y0_);
        hit->colour = texture_->GetTexel(u, v);
        hit->texel_valid = true;
        hit->u = u;
        hit->v = v;
        hit->sprite = nullptr;
    }
    return true;
}
