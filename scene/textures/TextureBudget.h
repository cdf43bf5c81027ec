// The memory a world's textures may take, shared by the world and its sub-worlds: texel memory
// (textures, their copies and the decoders' work buffers) and the texels procedural blenders
// compute. Each texture takes its share as it allocates and gives it back when it goes, so a world
// file of a few hundred bytes cannot make the viewer fill gigabytes.
#pragma once

#include <cstdint>
#include <memory>

namespace tvx::scene {

class TextureBudget {
public:
    enum class Pool : int { kTexelBytes = 0, kProceduralTexels = 1 };

    // The world limits of scene/Limits.h.
    TextureBudget();
    TextureBudget(uint64_t texel_bytes, uint64_t procedural_texels);

    // Takes `amount` from the pool; false, taking nothing, when that would pass its limit. The
    // first refusal of a budget is said once on standard output.
    bool Take(Pool pool, uint64_t amount);
    void Give(Pool pool, uint64_t amount);
    // Whether `amount` more would fit now.
    bool Fits(Pool pool, uint64_t amount) const;
    uint64_t Used(Pool pool) const { return used_[int(pool)]; }
    uint64_t Limit(Pool pool) const { return limit_[int(pool)]; }
    bool RefusedAny() const { return refused_; }

private:
    uint64_t limit_[2];
    uint64_t used_[2] = {0, 0};
    bool refused_ = false;
};

// One holder's share of a budget pool, given back when the share is reset or goes. Without a
// budget every amount is granted and nothing is counted.
class BudgetShare {
public:
    explicit BudgetShare(TextureBudget::Pool pool) : pool_(pool) {}
    ~BudgetShare() { Reset(); }
    BudgetShare(BudgetShare&& other) noexcept;
    BudgetShare& operator=(BudgetShare&& other) noexcept;
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

    // Adds `amount` to the share; false (the share unchanged) when the budget refuses it. A share
    // of another budget is given back first.
    bool Add(const std::shared_ptr<TextureBudget>& budget, uint64_t amount);
    void Reset();
    uint64_t Amount() const { return amount_; }

private:
    std::shared_ptr<TextureBudget> budget_;
    TextureBudget::Pool pool_;
    uint64_t amount_ = 0;
};

}  // namespace tvx::scene
