// Cursor sprites: set-up, copies, the "72ST" record and resizing.
#include "scene/sprites/Sprite.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "scene/Limits.h"
#include "scene/sprites/Palette.h"
#include "scene/sprites/SpriteRecordWalk.h"

#include <algorithm>
#include <cmath>

using tvx::fourcc;
using tvx::scene::kMaxSpriteSide;
using tvx::scene::RecordStep;

namespace {

constexpr float kFloatEpsilon = 1.1920929e-7f;

bool side_ok(int32_t side) { return side >= 1 && side <= kMaxSpriteSide; }

// Buffer bytes of the picture and the mask of a sprite of that size and type.
int64_t sprite_bytes(int32_t width, int32_t height, uint8_t type) {
    const int64_t mask = CTvx_MonochromeSpriteMask::BufferSizeFor(width, height);
    return mask + (type == CTvx_Sprite::kColour ? CTvx_ColorSpriteMask::BufferSizeFor(width, height) : mask);
}

}  // namespace

int16_t CTvx_Sprite_GetBpp(uint32_t colours) {
    if (colours <= 2) return 1;
    if (colours <= 16) return 4;
    if (colours <= 256) return 8;
    return 24;
}

CTvx_Sprite::CTvx_Sprite(int32_t width, int32_t height, uint8_t type) { Init(width, height, type); }

CTvx_Sprite::CTvx_Sprite(const CTvx_Sprite* other) { Init(other); }

bool CTvx_Sprite::Init(int32_t width, int32_t height, uint8_t type) {
    image_.reset();
    mask_.reset();
    type_ = type;
    hot_x_ = hot_y_ = 0;
    if (!side_ok(width) || !side_ok(height) || (type != kMonochrome && type != kColour)) return false;
    mask_ = std::make_unique<CTvx_MonochromeSpriteMask>(width, height);
    if (type == kMonochrome)
        image_ = std::make_unique<CTvx_MonochromeSpriteMask>(width, height);
    else
        image_ = std::make_unique<CTvx_ColorSpriteMask>(width, height);
    return true;
}

void CTvx_Sprite::Init(const CTvx_Sprite* other) {
    image_.reset();
    mask_.reset();
    if (!other) return;
    name_ = other->name_;
    type_ = other->type_;
    hot_x_ = other->hot_x_;
    hot_y_ = other->hot_y_;
    if (other->mask_) mask_ = std::make_unique<CTvx_MonochromeSpriteMask>(other->mask_.get());
    if (auto* mono = dynamic_cast<const CTvx_MonochromeSpriteMask*>(other->image_.get()))
        image_ = std::make_unique<CTvx_MonochromeSpriteMask>(mono);
    else if (auto* colour = dynamic_cast<const CTvx_ColorSpriteMask*>(other->image_.get()))
        image_ = std::make_unique<CTvx_ColorSpriteMask>(colour);
}

bool CTvx_Sprite::Load(CTvx_HunkFile* file) {
    return tvx::scene::walk_sprite_records(file, [&](uint32_t tag) {
        if (tag == fourcc("72St")) {
            file->SkipType();
            int32_t width = 0, height = 0;
            uint8_t type = 0;
            std::string name;
            {
                CTvx_HunkFile record(file);
                record.Get(width);
                record.Get(height);
                record.Get(type);
                record.Get(name);
            }
            if (file->IsError() != 0) return RecordStep::Stop;
            // The sizes make both buffers before their records are read: the sprite's record must
            // be large enough to hold them, or a few bytes could claim megabytes.
            if (!side_ok(width) || !side_ok(height) || sprite_bytes(width, height, type) > file->GetSize())
                return RecordStep::Stop;
            if (!Init(width, height, type)) return RecordStep::Stop;
            SetName(name.empty() ? nullptr : name.c_str());
        } else if (tag == fourcc("72SH")) {
            file->SkipType();
            CTvx_HunkFile record(file);
            record.Get(hot_x_);
            record.Get(hot_y_);
        } else if ((tag == fourcc("72SX") && image_) || (tag == fourcc("72SA") && mask_)) {
            file->SkipType();
            CTvx_HunkFile record(file);
            // A picture record of the wrong size leaves the picture as it was; the sprite stands.
            if (tag == fourcc("72SX"))
                image_->Load(&record);
            else
                mask_->Load(&record);
        } else {
            // Unknown records, and a picture or mask before the size record, which has nothing
            // to load into.
            return RecordStep::Skip;
        }
        return RecordStep::Read;
    });
}

void CTvx_Sprite::SetName(const char* name) {
    if (name)
        name_ = name;
    else
        name_.reset();
}

bool CTvx_Sprite::Charge(const std::shared_ptr<tvx::scene::WorldBudget>& budget) {
    share_.Reset();
    if (!image_ || !mask_) return true;
    return share_.Add(budget, uint64_t(sprite_bytes(image_->GetWidth(), image_->GetHeight(), type_)));
}

void CTvx_Sprite::ColorQuantize(uint32_t colours) {
    if (image_) image_->ColorQuantize(colours);
}

void CTvx_Sprite::ColorQuantize(const CTvx_Palette* palette) {
    if (image_) image_->ColorQuantize(palette);
}

void CTvx_Sprite::Resize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || !image_) return;
    const float fx = float(image_->GetWidth()) / float(width);
    const float fy = float(image_->GetHeight()) / float(height);
    const float f = fx >= fy ? fx : fy;
    const int32_t k = std::max(tvx::ftoi(std::ceil(f - kFloatEpsilon)), 1);
    hot_x_ /= k;
    hot_y_ /= k;
    // The picture first, with the mask still at the old size as its reference.
    image_->Resize(width, height, mask_.get());
    if (mask_) mask_->Resize(width, height, mask_.get());
}
