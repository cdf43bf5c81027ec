// The material: how the triangles that point at it are shaded. Its record, its accessors, how it
// finds its textures by name, and the shading data (render-mode word, shade and highlight
// tables, specular map, packed colours, Dot3 normal map) the renderer reads.
#pragma once

#include "fileformat/math/Color.h"
#include "fileformat/records/Container.h"
#include "scene/textures/TextureLink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CTvx_Texture;
class CTvx_Material;

// The head of a material's weak links (defined with the material): registers that never own a
// material hold it through these, and its deletion clears them.
tvx::WeakLinkBase** weak_link_head(CTvx_Material* material);

class CTvx_Material : public CTvx_Container {
public:
    // Entries of every shading table: one per light-angle byte.
    static constexpr int kTableSize = 256;
    // Side of the square specular map.
    static constexpr int kSpecularMapSide = 32;

    CTvx_Material();
    ~CTvx_Material() override;

    bool Load(CTvx_HunkFile* file) override;
    // 1001 initialises; 1000/1006 of the material itself subscribe to texture messages (1000
    // also collects the textures already loaded); 1000, 1002 and 1006 of textures attach them.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    // ---- values ----
    uint32_t GetRenderMethod() const { return render_method_; }
    // The render method as the last initialisation took it.
    uint32_t GetRenderMethodInternal() const { return render_method_internal_; }
    // Clamped to 2..5; invalidates.
    void SetRenderMethod(uint32_t method);
    uint32_t GetFlags() const { return flags_; }
    void SetFlags(uint32_t flags) { flags_ = flags; }
    bool GetBiLinearFlag() const { return (flags_ & kFlagBilinear) != 0; }
    void SetBiLinearFlag(bool on);
    // Flags AND 0x60: 0x00 -> 0, 0x20 -> 2, 0x40 -> 1, 0x60 -> 0.
    int32_t GetAlphaBlendMode() const;
    void SetAlphaBlendMode(bool on, bool second);
    uint32_t GetMaterialID() const { return material_id_; }
    void SetMaterialID(uint32_t id) { material_id_ = id; }

    float GetkAmbient() const { return k_ambient_; }
    CTvx_Color GetAmbient() const { return ambient_; }
    float GetkDiffuse() const { return k_diffuse_; }
    CTvx_Color GetDiffuse() const { return diffuse_; }
    float GetkSpecular() const { return k_specular_; }
    CTvx_Color GetSpecular() const { return specular_; }
    // These three do not invalidate.
    void SetAmbient(float k, CTvx_Color c) { k_ambient_ = k, ambient_ = c; }
    void SetDiffuse(float k, CTvx_Color c) { k_diffuse_ = k, diffuse_ = c; }
    void SetSpecular(float k, CTvx_Color c) { k_specular_ = k, specular_ = c; }

    float GetSmoothness() const { return smoothness_; }
    float GetTransparency() const { return transparency_; }
    float GetTexOpacity() const { return tex_opacity_; }
    float GetBump() const { return bump_; }
    float GetReflection() const { return reflection_; }
    float GetSelfIllum() const { return self_illum_; }
    float GetRefraction() const { return refraction_; }
    float GetSmoothAngle() const { return smooth_angle_; }
    // These do not invalidate.
    void SetSmoothness(float v) { smoothness_ = v; }
    void SetTexOpacity(float v) { tex_opacity_ = v; }
    void SetReflection(float v) { reflection_ = v; }
    void SetSelfIllum(float v) { self_illum_ = v; }
    void SetRefraction(float v) { refraction_ = v; }
    void SetSmoothAngle(float v) { smooth_angle_ = v; }
    // Invalidates.
    void SetTransparency(float v);
    // Invalidates only when the value changes.
    void SetBump(float v);

    void Invalidate() { initialized_ = false; }
    bool IsInitialized() const { return initialized_; }
    void InitOnNeed();
    // This material or the first following sibling material with the id; null when none.
    CTvx_Material* GetMaterial(uint32_t id);

    // ---- names and textures ----
    const char* GetName() const { return c_str(name_); }
    const char* GetTextureName() const { return c_str(texture_name_); }
    const char* GetBumpName() const { return c_str(bump_name_); }
    const char* GetReflectionName() const { return c_str(reflection_name_); }
    // Null: nothing.
    void SetName(const char* s);
    // Null drops the attached texture and keeps the name; a text replaces the name only.
    void SetTextureName(const char* s);
    void SetBumpName(const char* s);
    void SetReflectionName(const char* s);
    // Replace the texture of the role and its name by t (null clears both); invalidate.
    void SetTexture(CTvx_Texture* t);
    void SetBumpTexture(CTvx_Texture* t);
    void SetReflectionTexture(CTvx_Texture* t);
    // Takes t for every role whose name equals t's and whose texels are there; answers the
    // texture-layer code (0 and no change for a texture without a name).
    uint32_t AttachTexture(CTvx_Texture* t);
    // The active textures (set by initialisation) and the bump texture.
    CTvx_Texture* GetTexture() const { return texture_.get(); }
    CTvx_Texture* GetRefTexture() const { return ref_texture_.get(); }
    CTvx_Texture* GetBumpTexture() const { return bump_texture_.get(); }
    // The colour texture the next initialisation makes active: a material cloned at run time
    // has its texture here before it is first drawn.
    CTvx_Texture* GetAttachedTexture() const { return attached_texture_.get(); }
    // 1 colour texture + 2 reflection texture + 4 bump texture.
    uint32_t GetTextureLayerCode() const { return texture_layers_; }

    // ---- shading data ----
    void Initialize();
    // The render-mode word alone, from the current textures, method and transparency.
    void CalcRenderMode();
    uint32_t GetRenderMode() const { return render_mode_; }
    // Builds (or rebuilds in place) the Dot3 normal map from the bump texture.
    void CreateDot3Texture();
    // Rebuilds the Dot3 map when the bump texture was touched or the bump changed; null when
    // none was built.
    CTvx_Texture* GetDot3Texture();

    // Tables of 256 entries, null before the first initialisation (the reflection tables also
    // without a reflection map name). Packed entries are 0x00RRGGBB; float entries are four
    // floats blue, green, red, 0.
    const uint32_t* GetShade() const { return shade_.get(); }
    const uint32_t* GetPhongAddCol() const { return phong_add_.get(); }
    const uint32_t* GetPhongMulCol() const { return phong_mul_.get(); }
    const uint32_t* GetPhongMulColRef() const { return phong_mul_ref_.get(); }
    const float* GetPhongAddColF() const { return phong_add_f_.get(); }
    const float* GetPhongMulColF() const { return phong_mul_f_.get(); }
    const float* GetPhongMulColRefF() const { return phong_mul_ref_f_.get(); }
    CTvx_Texture* GetSpecularMap() const { return specular_map_.get(); }
    float GetSpecularScale() const { return specular_scale_; }
    float GetSpecularOffset() const { return specular_offset_; }
    uint32_t GetAmbientCol32() const { return ambient_col32_; }
    uint32_t GetDiffCol32() const { return diff_col32_; }
    uint32_t GetDiffTexCol32() const { return diff_tex_col32_; }
    uint32_t GetRefTexCol32() const { return ref_tex_col32_; }

    // Colours of the tables at the light-angle byte of the cosine c (0..1), as red, green, blue:
    // the shade table / 255, PhongAddColF / 255, PhongMulColF and PhongMulColRefF. Black while
    // the table does not exist.
    CTvx_Color EvalAColor(float c) const;
    CTvx_Color EvalAColor2(float c) const;
    CTvx_Color EvalMColor(float c) const;
    CTvx_Color EvalMColor2(float c) const;

private:
    friend tvx::WeakLinkBase** weak_link_head(CTvx_Material* material);
    tvx::WeakLinkBase* links_ = nullptr;

    static constexpr uint32_t kFlagBilinear = 0x8;
    static constexpr uint32_t kAlphaBlendMask = 0x60;

    static const char* c_str(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }
    // Every texture of the world's texture groups, in list order.
    void attach_loaded_textures();
    void subscribe_to_textures();
    void compute_diff_col32();
    void build_specular_map(float t, CTvx_Color h, float smoothness);
    // A deleted texture has cleared one of the links: shade again without it at the next use.
    static void texture_gone(void* material);
    // Lets go of a texture that no longer has texels (its load ran past the world's budget): the
    // material then draws in its own colour, as with a texture that never came.
    void release_texelless(CTvx_Texture* t);

    using PackedTable = std::unique_ptr<uint32_t[]>;
    using FloatTable = std::unique_ptr<float[]>;

    uint32_t render_method_ = 4;
    uint32_t render_method_internal_ = 4;
    uint32_t flags_ = 0;
    uint32_t material_id_ = 0;
    float k_ambient_ = 0.0f;
    CTvx_Color ambient_;
    float k_diffuse_ = 0.0f;
    CTvx_Color diffuse_;
    float k_specular_ = 0.0f;
    CTvx_Color specular_;
    float smoothness_ = 1.0f;
    float transparency_ = 0.0f;
    float tex_opacity_ = 0.0f;
    float bump_used_for_dot3_ = 0.0f;
    float bump_ = 0.0f;
    float reflection_ = 0.0f;
    float self_illum_ = 0.0f;
    float refraction_ = 0.0f;
    // Read from and written to the record; nothing else reads them.
    float unnamed_[2] = {0.0f, 0.0f};
    uint32_t render_mode_ = 0;
    std::optional<std::string> name_;
    std::optional<std::string> texture_name_;
    std::optional<std::string> bump_name_;
    std::optional<std::string> reflection_name_;
    float smooth_angle_ = 0.0f;
    PackedTable shade_;
    // The textures belong to the world's texture groups; the links go null when they are deleted.
    tvx::scene::TextureLink texture_{texture_gone, this};  // active colour texture
    tvx::scene::TextureLink attached_texture_{texture_gone, this};
    std::unique_ptr<CTvx_Texture> dot3_;
    tvx::scene::TextureLink ref_texture_{texture_gone, this};  // active reflection texture
    tvx::scene::TextureLink attached_ref_texture_{texture_gone, this};
    tvx::scene::TextureLink bump_texture_{texture_gone, this};
    int32_t bump_stamp_ = -1;
    uint32_t texture_layers_ = 0;
    PackedTable phong_mul_ref_;
    PackedTable phong_mul_;
    PackedTable phong_add_;
    FloatTable phong_mul_ref_f_;
    FloatTable phong_mul_f_;
    FloatTable phong_add_f_;
    bool initialized_ = false;
    std::unique_ptr<CTvx_Texture> specular_map_;
    float specular_scale_ = 0.0f;
    float specular_offset_ = 0.0f;
    uint32_t ambient_col32_ = 0;
    uint32_t diff_col32_ = 0;
    uint32_t diff_tex_col32_ = 0;
    uint32_t ref_tex_col32_ = 0;
};

void* _TvxHiddenCTvx_MaterialFactory();
