// Sprite banks and the world's list of them: their records, best fit and naming.
#include "scene/sprites/SpriteBank.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/Handles.h"
#include "fileformat/records/HunkFile.h"
#include "scene/sprites/SpriteRecordWalk.h"

#include <cstdlib>
#include <cstring>
#include <string>

using tvx::fourcc;
using tvx::scene::RecordStep;
using tvx::scene::walk_sprite_records;

namespace {

// The depth is a class, not the colour count itself: pictures of 20 and 200 colours both give 8
// bits, so at equal size they are the same kind.
bool same_kind(const CTvx_Sprite* a, const CTvx_Sprite* b) {
    // The sizes first: a depth counts the picture's colours, which a bank of large sprites of
    // different sizes need never do.
    return a->GetWidth() == b->GetWidth() && a->GetHeight() == b->GetHeight() && a->GetBpp() == b->GetBpp();
}

void set_name(std::optional<std::string>& field, const char* name) {
    if (name)
        field = name;
    else
        field.reset();
}

// Reads the sprites of a "72Ss" record into the bank; false when one fails.
bool load_sprites(CTvx_HunkFile* file, CTvx_SpriteBank* bank, const std::shared_ptr<tvx::scene::WorldBudget>& budget) {
    return walk_sprite_records(file, [&](uint32_t tag) {
        if (tag != fourcc("72ST")) return RecordStep::Skip;
        file->SkipType();
        CTvx_HunkFile record(file);
        // Until Add succeeds the sprite belongs to this function, so each path that does not end
        // in the bank has to delete it.
        auto* sprite = new CTvx_Sprite;
        if (!sprite->Load(&record)) {
            delete sprite;
            return RecordStep::Stop;
        }
        // A second sprite of the same depth and size is dropped, and so is one past the
        // world's budget: the cursor goes on with the sizes it has.
        if (!bank->CanAccept(sprite) || !sprite->Charge(budget) || !bank->Add(sprite)) delete sprite;
        // A dropped sprite still counts as read; only a failed sprite Load ends the walk.
        return RecordStep::Read;
    });
}

}  // namespace

// ---- CTvx_SpriteBank ----

void CTvx_SpriteBank::SetName(const char* name) { set_name(name_, name); }

bool CTvx_SpriteBank::CanAcceptExcept(const CTvx_Sprite* sprite, const CTvx_Sprite* except) const {
    if (!sprite) return false;
    // With `except` set, a replacement may share the kind of the sprite it displaces but not that
    // of its other neighbours.
    for (const CTvx_Sprite* s = GetFirst(); s; s = s->GetNext())
        if (s != except && same_kind(s, sprite)) return false;
    return true;
}

bool CTvx_SpriteBank::Add(CTvx_Sprite* sprite) {
    // On refusal the sprite stays with the caller.
    if (!CanAccept(sprite)) return false;
    add(sprite);
    return true;
}

bool CTvx_SpriteBank::Replace(CTvx_Sprite* old, CTvx_Sprite* replacement) {
    if (!old || !replacement || !CanAcceptExcept(replacement, old)) return false;
    if (old == replacement) return true;
    // Membership goes by address, so a sprite of the same kind that is not in this list does not
    // pass for `old`.
    bool held = false;
    for (const CTvx_Sprite* s = GetFirst(); s && !held; s = s->GetNext()) held = s == old;
    if (!held) return false;
    // Insert first, while `old` still marks the place; once cut, it gives no position to insert
    // before.
    addbefore(replacement, old);
    cut(old);
    return true;
}

CTvx_Sprite* CTvx_SpriteBank::Get(int32_t width, int32_t height, int16_t bpp) const {
    CTvx_Sprite* best = GetFirst();
    if (!best) return nullptr;
    // The depth difference is taken in 16 bits, as the callers' depths are.
    const auto depth_difference = [bpp](const CTvx_Sprite* s) {
        const int16_t d = int16_t(bpp - s->GetBpp());
        return int16_t(d < 0 ? -d : d);
    };
    // Widened to 64 bits because the difference of two extreme 32-bit sizes would overflow.
    const auto size_difference = [](int32_t a, int32_t b) { return std::llabs(int64_t(a) - int64_t(b)); };
    int16_t best_depth = depth_difference(best);
    int64_t best_width = size_difference(width, best->GetWidth());
    int64_t best_height = size_difference(height, best->GetHeight());
    for (CTvx_Sprite* s = best->GetNext(); s; s = s->GetNext()) {
        const int16_t depth = depth_difference(s);
        const int64_t w = size_difference(width, s->GetWidth());
        const int64_t h = size_difference(height, s->GetHeight());
        // A nearer depth wins whatever the sizes: for 32x32 at 8 bits, a 64x64 sprite of 8 bits
        // beats a 32x32 one of 4. At equal depth both sides must improve: after 48x48, a 32x48
        // sprite has w 0 < 16 but h 16 = 16, so the earlier one stays. List order therefore
        // affects the result.
        if (depth < best_depth || (depth == best_depth && w < best_width && h < best_height)) {
            best = s;
            best_depth = depth;
            best_width = w;
            best_height = h;
        }
    }
    return best;
}

bool CTvx_SpriteBank::Load(CTvx_HunkFile* file) {
    return walk_sprite_records(file, [&](uint32_t tag) {
        if (tag == fourcc("72Sb")) {
            file->SkipType();
            CTvx_HunkFile record(file);
            std::string name;
            record.Get(name);
            // An empty stored name becomes no name, so GetName answers null and the search by name
            // passes the bank over.
            SetName(name.empty() ? nullptr : name.c_str());
            // Handles are taken as stored.
            record.Get(handle_);
            return RecordStep::Read;
        }
        if (tag == fourcc("72Ss")) {
            file->SkipType();
            CTvx_HunkFile record(file);
            // Sprites go straight into this bank, so those read before a failure are still in it
            // when Load answers false.
            return load_sprites(&record, this, budget_) ? RecordStep::Read : RecordStep::Stop;
        }
        return RecordStep::Skip;
    });
}

// ---- CTvx_Sprites ----

bool CTvx_Sprites::Load(CTvx_HunkFile* file) {
    return walk_sprite_records(file, [&](uint32_t tag) {
        if (tag != fourcc("72SB")) return RecordStep::Skip;
        file->SkipType();
        CTvx_HunkFile record(file);
        auto* bank = new CTvx_SpriteBank;
        // Must come before Load, which hands the budget on to load_sprites as the sprites are
        // read.
        bank->SetBudget(budget_);
        if (!bank->Load(&record)) {
            delete bank;
            return RecordStep::Stop;
        }
        // Added only after a complete read, so a bank that fails midway is deleted without having
        // entered the list.
        add(bank);
        return RecordStep::Read;
    });
}

CTvx_SpriteBank* CTvx_Sprites::Get(uint32_t handle) const {
    for (CTvx_SpriteBank* b = GetFirst(); b; b = b->GetNext())
        if (b->GetHandle() == handle) return b;
    return nullptr;
}

CTvx_SpriteBank* CTvx_Sprites::Get(const char* name) const {
    if (!name) return nullptr;
    // Unnamed banks are tested for first, since strcmp needs two real strings.
    for (CTvx_SpriteBank* b = GetFirst(); b; b = b->GetNext())
        if (b->GetName() && std::strcmp(b->GetName(), name) == 0) return b;
    return nullptr;
}

CTvx_SpriteBank* CTvx_Sprites::CreateNewSprite() {
    auto* bank = new CTvx_SpriteBank;
    // The count is taken before the bank is added: an empty list gives "Cursor1".
    bank->SetName(("Cursor" + std::to_string(getnumelements() + 1)).c_str());
    bank->SetHandle(createhandle());
    add(bank);
    // The list owns the bank; the caller gets the pointer only to use it.
    return bank;
}
