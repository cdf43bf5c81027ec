// What one world, with its sub-worlds, may expand its file into: memory for everything it decodes
// (texels, key frames, vertex tracks, expression tables, triangles, sprites, pictures, Java classes
// and resources, particles), work where a few bytes buy much computing (texels the procedural
// blenders compute), and disk for what it writes to its temporary folder (decoded sounds and
// resources). Each holder takes its share before it makes what it charges for and gives it back
// when it goes, so a world file of a few hundred bytes cannot fill the user's machine. The pools
// and their figures are in scene/Limits.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace tvx::scene {

// How the first refusal names the textures' shares, and what becomes of a texture left out.
inline constexpr const char* kTexturesWhat = "textures";
inline constexpr const char* kTexturesLeftOut = "textures left out show their material colour";

class WorldBudget {
public:
    enum class Pool : int { kMemory = 0, kProceduralTexels = 1, kDisk = 2 };
    static constexpr int kPools = 3;

    // The world figures of scene/Limits.h.
    WorldBudget();
    WorldBudget(uint64_t memory_bytes, uint64_t procedural_texels, uint64_t disk_bytes);
    WorldBudget(const WorldBudget&) = delete;
    WorldBudget& operator=(const WorldBudget&) = delete;

    // Takes `amount` from the pool; false, taking nothing, when that would pass its limit. The
    // first refusal of a budget is said in one line through the message sink (fileformat/
    // Messages.h), naming `what` (a plural noun such as "textures" or "sounds") and what becomes
    // of what was left out (`left_out`, such as "textures left out show their material colour").
    // Safe from any thread.
    bool Take(Pool pool, uint64_t amount, const char* what = "contents",
              const char* left_out = "what does not fit is left out");
    void Give(Pool pool, uint64_t amount);
    // Whether `amount` more would fit now.
    bool Fits(Pool pool, uint64_t amount) const;
    uint64_t Used(Pool pool) const { return used_[int(pool)].load(std::memory_order_relaxed); }
    uint64_t Limit(Pool pool) const { return limit_[int(pool)]; }
    bool RefusedAny() const { return refused_.load(std::memory_order_relaxed); }

private:
    uint64_t limit_[kPools];
    std::atomic<uint64_t> used_[kPools] = {0, 0, 0};
    std::atomic<bool> refused_{false};
};

// One holder's share of a budget pool, given back when the share is reset or goes. Without a
// budget every amount is granted and nothing is counted.
class BudgetShare {
public:
    explicit BudgetShare(WorldBudget::Pool pool, const char* what = "contents",
                         const char* left_out = "what does not fit is left out")
        : pool_(pool), what_(what), left_out_(left_out) {}
    ~BudgetShare() { Reset(); }
    BudgetShare(BudgetShare&& other) noexcept;
    BudgetShare& operator=(BudgetShare&& other) noexcept;
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

    // Adds `amount` to the share; false (the share unchanged) when the budget refuses it. A share
    // of another budget is given back first.
    bool Add(const std::shared_ptr<WorldBudget>& budget, uint64_t amount);
    // Gives back `amount` of the share (all of it when it holds less).
    void Release(uint64_t amount);
    void Reset();
    uint64_t Amount() const { return amount_; }
    const std::shared_ptr<WorldBudget>& Budget() const { return budget_; }

private:
    std::shared_ptr<WorldBudget> budget_;
    WorldBudget::Pool pool_;
    const char* what_;
    const char* left_out_;
    uint64_t amount_ = 0;
};

}  // namespace tvx::scene
