// The per-world texture budget and the shares its textures hold.
#include "scene/textures/TextureBudget.h"

#include "scene/Limits.h"

#include <cstdio>
#include <utility>

namespace tvx::scene {

TextureBudget::TextureBudget() : TextureBudget(kWorldTexelBytes, kWorldProceduralTexels) {}

TextureBudget::TextureBudget(uint64_t texel_bytes, uint64_t procedural_texels)
    : limit_{texel_bytes, procedural_texels} {}

// Subtracting from the limit avoids the overflow that used + amount could have. Take keeps used at
// or below the limit, so the difference cannot wrap: with a limit of 100 and 90 used, 10 fits and
// 11 does not.
bool TextureBudget::Fits(Pool pool, uint64_t amount) const {
    const int p = int(pool);
    return amount <= limit_[p] - used_[p];
}

bool TextureBudget::Take(Pool pool, uint64_t amount) {
    if (!Fits(pool, amount)) {
        // One flag serves both pools, so after a refusal in one the other refuses silently.
        if (!refused_) {
            refused_ = true;
            std::fputs("Tarvex: the world's textures passed their memory budget; textures left out show their "
                       "material colour\n",
                       stdout);
            std::fflush(stdout);
        }
        return false;
    }
    used_[int(pool)] += amount;
    return true;
}

void TextureBudget::Give(Pool pool, uint64_t amount) {
    const int p = int(pool);
    // Giving back more than is in use stops at 0; an unsigned wrap would make the pool look full.
    used_[p] -= amount <= used_[p] ? amount : used_[p];
}

// The source's amount becomes 0, so its destructor gives nothing back a second time.
BudgetShare::BudgetShare(BudgetShare&& other) noexcept
    : budget_(std::move(other.budget_)), pool_(other.pool_), amount_(std::exchange(other.amount_, 0)) {}

BudgetShare& BudgetShare::operator=(BudgetShare&& other) noexcept {
    if (this != &other) {
        Reset();
        budget_ = std::move(other.budget_);
        pool_ = other.pool_;
        amount_ = std::exchange(other.amount_, 0);
    }
    return *this;
}

bool BudgetShare::Add(const std::shared_ptr<TextureBudget>& budget, uint64_t amount) {
    // This runs before the new budget is asked, so a refusal after a change of budget leaves the
    // share empty.
    if (budget != budget_) Reset();
    if (!budget) return true;
    if (!budget->Take(pool_, amount)) return false;
    budget_ = budget;
    amount_ += amount;
    return true;
}

void BudgetShare::Reset() {
    if (budget_ && amount_) budget_->Give(pool_, amount_);
    budget_.reset();
    amount_ = 0;
}

}  // namespace tvx::scene
