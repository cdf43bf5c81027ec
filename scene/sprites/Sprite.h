// One picture of a world's mouse cursor: a monochrome or colour picture, its transparency mask
// and its hot spot, read from the sprite records of the interactivity block.
#pragma once

#include "fileformat/List.h"
#include "scene/sprites/SpriteMask.h"
#include "scene/WorldBudget.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

class CTvx_HunkFile;
class CTvx_Palette;

namespace tvx::scene {
// How the first refusal names the sprites' shares, and what becomes of a sprite left out.
inline constexpr const char* kSpritesWhat = "sprites";
inline constexpr const char* kSpritesLeftOut = "sprites left out are missing from their cursors";
}  // namespace tvx::scene

// Bits per pixel of a picture with that many colours: 1, 4, 8 or 24.
int16_t CTvx_Sprite_GetBpp(uint32_t colours);

class CTvx_Sprite : public SWlistnode {
public:
    static constexpr uint8_t kMonochrome = 1;
    static constexpr uint8_t kColour = 2;

    CTvx_Sprite() = default;
    CTvx_Sprite(int32_t width, int32_t height, uint8_t type);
    explicit CTvx_Sprite(const CTvx_Sprite* other);
    ~CTvx_Sprite() override = default;

    // A clear mask and a black picture of that size, hot spot (0, 0), replacing any picture and
    // mask held. Sides outside 1 ... the sprite cap or a type other than monochrome or colour
    // leave the sprite without picture and mask and answer false.
    bool Init(int32_t width, int32_t height, uint8_t type);
    // Name, type, hot spot and copies of the picture and mask of the other sprite.
    void Init(const CTvx_Sprite* other);

    // The contents of a "72ST" record. False on a reader error, and on a size record that is
    // out of range or claims a picture and mask larger than the whole record.
    bool Load(CTvx_HunkFile* file);
    bool Load(FILE*) { return false; }
    bool Save(FILE*) { return false; }

    // A copy of the text, or none for null.
    void SetName(const char* name);
    const char* GetName() const { return name_ ? name_->c_str() : nullptr; }
    uint8_t GetType() const { return type_; }
    CTvx_SpriteMask* GetImage() const { return image_.get(); }
    CTvx_MonochromeSpriteMask* GetMask() const { return mask_.get(); }
    CTvx_Sprite* GetNext() const { return static_cast<CTvx_Sprite*>(next); }
    int32_t GetWidth() const { return image_ ? image_->GetWidth() : 0; }
    int32_t GetHeight() const { return image_ ? image_->GetHeight() : 0; }
    uint32_t GetColorCount() const { return image_ ? image_->GetColorCount() : 0; }
    int16_t GetBpp() const { return CTvx_Sprite_GetBpp(GetColorCount()); }

    void SetXHotSpot(int32_t x) { hot_x_ = x; }
    void SetYHotSpot(int32_t y) { hot_y_ = y; }
    int32_t GetXHotSpot() const { return hot_x_; }
    int32_t GetYHotSpot() const { return hot_y_; }

    // Charges the picture and mask the sprite holds to `budget`; false (nothing charged) when
    // they do not fit. Given back when the sprite goes.
    bool Charge(const std::shared_ptr<tvx::scene::WorldBudget>& budget);

    void ColorQuantize(uint32_t colours);
    void ColorQuantize(const CTvx_Palette* palette);
    // Resizes picture and mask to width x height and scales the hot spot down with them. A side
    // of 0 or less changes nothing.
    void Resize(int32_t width, int32_t height);

private:
    std::optional<std::string> name_;
    uint8_t type_ = 0;
    std::unique_ptr<CTvx_SpriteMask> image_;
    std::unique_ptr<CTvx_MonochromeSpriteMask> mask_;
    int32_t hot_x_ = 0;
    int32_t hot_y_ = 0;
    tvx::scene::BudgetShare share_{tvx::scene::WorldBudget::Pool::kMemory, tvx::scene::kSpritesWhat,
                                   tvx::scene::kSpritesLeftOut};
};
