// The material record, its accessors, and how a material finds and attaches its textures.
#include "scene/materials/Material.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/Limits.h"
#include "scene/RecordVersions.h"
#include "scene/materials/ShadingMath.h"
#include "scene/textures/Texture.h"
#include "scene/WorldRootServices.h"

#include <cstring>

// Reads a material from its record and keeps it joined to textures that may arrive, change or
// vanish at any time. Textures are matched by name: messages and a walk over the texture groups
// lead to AttachTexture, which binds a texture to each role whose name it carries. Colour and
// reflection textures wait in attached links until initialisation makes them active, while a bump
// texture is bound directly. Changes that affect the shading data mostly just mark the material
// invalid, and InitOnNeed then runs Initialize before use.
TVX_CONTAINER_FACTORY(CTvx_Material, "MATN");

namespace {

constexpr uint32_t kTextureId = tvx::fourcc("TXTB");
constexpr uint32_t kTextureGroupId = tvx::fourcc("TXTR");
constexpr uint32_t kLowestRenderMethod = 2;
constexpr uint32_t kHighestRenderMethod = 5;

CTvx_Texture* as_texture(CTvx_Container* c) {
    if (!c || !c->HasID(kTextureId)) return nullptr;
    return dynamic_cast<CTvx_Texture*>(c);
}

std::optional<std::string> read_name(CTvx_HunkFile* file) {
    std::string s;
    file->Get(s);
    // An empty text is stored as no name, so the role it stands for can never match a texture.
    if (s.empty()) return std::nullopt;
    return s;
}

bool same_name(const std::optional<std::string>& ours, const char* theirs) {
    // Two missing names do not count as equal; otherwise a nameless role would accept a nameless
    // texture. The comparison is case-sensitive.
    return ours && theirs && std::strcmp(ours->c_str(), theirs) == 0;
}

}  // namespace

CTvx_Material::CTvx_Material() {
    AddID(tvx::fourcc("MATN"));
    SetSaveable(true);
}

CTvx_Material::~CTvx_Material() { tvx::WeakLinkBase::ClearAll(links_); }

tvx::WeakLinkBase** weak_link_head(CTvx_Material* material) { return &material->links_; }

bool CTvx_Material::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Get(render_method_);
    if (render_method_ < kLowestRenderMethod) render_method_ = kLowestRenderMethod;
    file->Get(flags_);
    file->Get(material_id_);
    file->Get(k_ambient_);
    ambient_.Load(file);
    file->Get(k_diffuse_);
    diffuse_.Load(file);
    file->Get(k_specular_);
    specular_.Load(file);
    file->Get(smoothness_);
    file->Get(transparency_);
    file->Get(tex_opacity_);
    file->Get(bump_);
    file->Get(reflection_);
    file->Get(self_illum_);
    file->Get(refraction_);
    file->Get(unnamed_[0]);
    file->Get(unnamed_[1]);
    name_ = read_name(file);
    texture_name_ = read_name(file);
    bump_name_ = read_name(file);
    reflection_name_ = read_name(file);
    if (smoothness_ > tvx::scene::kMaxSmoothness) smoothness_ = tvx::scene::kMaxSmoothness;
    // A record that failed to read must not reach the root's id table, so this test comes before
    // the material is entered there.
    if (file->IsError()) return false;
    if (tvx::scene::WorldRootServices* root = tvx::scene::world_root_of(this)) root->AddMaterialIndex(this);
    // Older records carry one more 32-bit value here; it is read and dropped so that the file
    // position moves past it.
    if (tvx::scene::older_than_0200(file->GetVersion())) {
        int32_t ignored = 0;
        file->Get(ignored);
    }
    Invalidate();
    return true;
}

int32_t CTvx_Material::MessageHandler(int32_t message, int32_t, void*, CTvx_Container* sender) {
    switch (message) {
    case tvx::kMsgInitialise:
        Initialize();
        break;
    case tvx::kMsgLoaded:
        // The material's own load subscribes for textures still to come and walks the groups for
        // those whose loaded message has already gone by. With only one of the two, the result
        // would depend on the order of records in the file.
        if (sender == this) {
            Subscribe(tvx::kMsgLoaded, kTextureId);
            Subscribe(tvx::kMsgTextureChanged, kTextureId);
            attach_loaded_textures();
            subscribe_to_textures();
        } else if (CTvx_Texture* t = as_texture(sender)) {
            AttachTexture(t);
        }
        break;
    case tvx::kMsgAttached:
        if (sender == this)
            subscribe_to_textures();
        else if (CTvx_Texture* t = as_texture(sender))
            AttachTexture(t);
        break;
    case tvx::kMsgTextureChanged:
        if (sender != this)
            if (CTvx_Texture* t = as_texture(sender)) {
                // A change message can mean that texels arrived or that they went. With texels the
                // texture is attached again, which also resets the bump stamp and invalidates the
                // material; without them each link to it is dropped.
                if (t->Get32Bit())
                    AttachTexture(t);
                else
                    release_texelless(t);
            }
        break;
    default:
        break;
    }
    return 0;
}

void CTvx_Material::subscribe_to_textures() {
    Subscribe(tvx::kMsgLoaded, kTextureId);
    Subscribe(tvx::kMsgAttached, kTextureId);
    Subscribe(tvx::kMsgTextureChanged, kTextureId);
}

void CTvx_Material::attach_loaded_textures() {
    CTvx_ContainerBase* base = GetBase();
    if (!base) return;
    // When several textures with texels share a name, each match replaces the one before, so the
    // last in list order stays bound.
    for (CTvx_Container* group = base->GetChild(kTextureGroupId); group; group = group->GetNext(kTextureGroupId))
        for (CTvx_Container* c = group->GetChild(kTextureId); c; c = c->GetNext(kTextureId))
            if (CTvx_Texture* t = as_texture(c)) AttachTexture(t);
}

void CTvx_Material::SetRenderMethod(uint32_t method) {
    if (method < kLowestRenderMethod) method = kLowestRenderMethod;
    if (method > kHighestRenderMethod) method = kHighestRenderMethod;
    render_method_ = method;
    Invalidate();
}

void CTvx_Material::SetBiLinearFlag(bool on) {
    if (on)
        flags_ |= kFlagBilinear;
    else
        flags_ &= ~kFlagBilinear;
}

int32_t CTvx_Material::GetAlphaBlendMode() const {
    switch (flags_ & kAlphaBlendMask) {
    case 0x20:
        return 2;
    case 0x40:
        return 1;
    default:
        return 0;
    }
}

void CTvx_Material::SetAlphaBlendMode(bool on, bool second) {
    // Both bits are cleared first, so they are never set together, a state GetAlphaBlendMode reads
    // as 0. Example: flags 0x28 with on and second become 0x08, then 0x48, which reads back as
    // mode 1 with the bilinear bit kept. Without on, second has no effect.
    flags_ &= ~kAlphaBlendMask;
    if (on && second)
        flags_ |= 0x40;
    else if (on)
        flags_ |= 0x20;
}

void CTvx_Material::SetTransparency(float v) {
    transparency_ = v;
    Invalidate();
}

void CTvx_Material::SetBump(float v) {
    if (v == bump_) return;
    bump_ = v;
    Invalidate();
}

void CTvx_Material::InitOnNeed() {
    if (!initialized_) Initialize();
}

CTvx_Material* CTvx_Material::GetMaterial(uint32_t id) {
    const uint32_t kId = tvx::fourcc("MATN");
    // The search starts at this material and only goes forward, so earlier siblings are not found;
    // call it on the first material to search the whole list. With duplicate ids the nearest match
    // wins.
    for (CTvx_Container* c = this; c; c = c->GetNext(kId)) {
        auto* m = dynamic_cast<CTvx_Material*>(c);
        if (m && m->material_id_ == id) return m;
    }
    return nullptr;
}

void CTvx_Material::SetName(const char* s) {
    if (s) name_ = s;
}

void CTvx_Material::SetTextureName(const char* s) {
    if (!s)
        attached_texture_ = nullptr;
    else
        texture_name_ = s;
}

void CTvx_Material::SetBumpName(const char* s) {
    // Puts the stamp back to its starting value, as the other places here that change the bump
    // texture do, so that no stamp of an earlier texture is kept.
    bump_stamp_ = -1;
    if (!s)
        bump_texture_ = nullptr;
    else
        bump_name_ = s;
}

void CTvx_Material::SetReflectionName(const char* s) {
    if (!s)
        attached_ref_texture_ = nullptr;
    else
        reflection_name_ = s;
}

void CTvx_Material::SetTexture(CTvx_Texture* t) {
    attached_texture_ = nullptr;
    texture_name_.reset();
    if (t) {
        // The name must be set before AttachTexture, which binds by name alone. A texture without
        // a name therefore leaves the role empty. One that has no texels yet keeps its name here
        // and is bound when its change message arrives. If t also carries the bump or reflection
        // name, the same call fills those roles too.
        if (const char* n = t->GetName()) texture_name_ = n;
        AttachTexture(t);
    }
    Invalidate();
}

void CTvx_Material::SetBumpTexture(CTvx_Texture* t) {
    bump_stamp_ = -1;
    bump_texture_ = nullptr;
    bump_name_.reset();
    if (t) {
        if (const char* n = t->GetName()) bump_name_ = n;
        // Goes through the same name match as the colour texture, so the bump link stays null
        // until t has both a name and texels.
        AttachTexture(t);
    }
    Invalidate();
}

void CTvx_Material::SetReflectionTexture(CTvx_Texture* t) {
    attached_ref_texture_ = nullptr;
    reflection_name_.reset();
    if (t) {
        if (const char* n = t->GetName()) reflection_name_ = n;
        AttachTexture(t);
    }
    Invalidate();
}

uint32_t CTvx_Material::AttachTexture(CTvx_Texture* t) {
    const char* name = t ? t->GetName() : nullptr;
    if (!name) return 0;
    // The three roles are tested independently, so one texture can fill several of them.
    if (same_name(texture_name_, name) && t->Get32Bit()) {
        attached_texture_ = t;
        // This colour word is refreshed at once, without waiting for the next initialisation.
        compute_diff_col32();
        Invalidate();
    }
    if (same_name(bump_name_, name) && t->Get32Bit()) {
        bump_texture_ = t;
        bump_stamp_ = -1;
        Invalidate();
    }
    if (same_name(reflection_name_, name) && t->Get32Bit()) {
        attached_ref_texture_ = t;
        Invalidate();
    }
    // The code counts active textures, not waiting ones: attaching a colour and a bump texture
    // before the first initialisation gives 4, and 5 only once the colour texture is active.
    texture_layers_ = (texture_ ? 1u : 0u) + (ref_texture_ ? 2u : 0u) + (bump_texture_ ? 4u : 0u);
    return texture_layers_;
}

void CTvx_Material::release_texelless(CTvx_Texture* t) {
    bool released = false;
    // All five links are checked because one texture may be held as attached, active and bump
    // texture at the same time. The list holds pointers since a link cannot be copied.
    for (tvx::scene::TextureLink* link : {&texture_, &attached_texture_, &ref_texture_, &attached_ref_texture_, &bump_texture_})
        if (link->get() == t) {
            *link = nullptr;
            released = true;
        }
    // A texture this material does not use must not force its shading data to be built again.
    if (!released) return;
    bump_stamp_ = -1;
    texture_layers_ = (texture_ ? 1u : 0u) + (ref_texture_ ? 2u : 0u) + (bump_texture_ ? 4u : 0u);
    Invalidate();
}

void CTvx_Material::texture_gone(void* material) {
    // The links pass the material itself as owner, so this cast restores the type they were given.
    auto* m = static_cast<CTvx_Material*>(material);
    // The render-mode word, the colour words and the layer code follow the textures only through
    // initialisation, which the renderer runs for an invalid material before it draws.
    m->Invalidate();
    // The callback is not told which link was cleared, and the link is already null when it runs,
    // so an empty bump link is the sign to reset the stamp.
    if (!m->bump_texture_) m->bump_stamp_ = -1;
}

void CTvx_Material::compute_diff_col32() {
    // The diffuse share shrinks as the texture covers more: diffuse factor 0.8 with opacity 0.25
    // gives 0.6, so a red of 0.5 goes in as 0.3. At opacity 1 the three products are 0.
    const double k = double(k_diffuse_) * (1.0 - double(tex_opacity_));
    diff_col32_ = tvx::scene::opaque_colour_word(k * diffuse_.r, k * diffuse_.g, k * diffuse_.b);
}
