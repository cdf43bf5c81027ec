// The per-world budget and the shares its holders keep.
#include "scene/WorldBudget.h"

#include "fileformat/Messages.h"
#include "scene/Limits.h"

#include <cstdio>
#include <utility>

namespace tvx::scene {

namespace {

const char* pool_name(WorldBudget::Pool pool) {
    switch (pool) {
        case WorldBudget::Pool::kMemory: return "memory";
        case WorldBudget::Pool::kProceduralTexels: return "procedural work";
        case WorldBudget::Pool::kDisk: return "disk";
    }
    // Reached only for a value outside the enumeration; an empty text still gives the %s in Take a
    // valid pointer.
    return "";
}

}  // namespace

WorldBudget::WorldBudget() : WorldBudget(kWorldMemoryBytes, kWorldProceduralTexels, kWorldDiskBytes) {}

WorldBudget::WorldBudget(uint64_t memory_bytes, uint64_t procedural_texels, uint64_t disk_bytes)
    : limit_{memory_bytes, procedural_texels, disk_bytes} {}

bool WorldBudget::Fits(Pool pool, uint64_t amount) const {
    const int p = int(pool);
    // Compares with the room left instead of adding, so a huge amount cannot wrap: limit 100 with
    // 90 used admits 10 and refuses 11. The subtraction stays at or above 0 because Take never
    // raises the count past the limit. The answer is a snapshot, so another thread may use the
    // room before a later Take.
    return amount <= limit_[p] - used_[p].load(std::memory_order_relaxed);
}

bool WorldBudget::Take(Pool pool, uint64_t amount, const char* what, const char* left_out) {
    const int p = int(pool);
    uint64_t used = used_[p].load(std::memory_order_relaxed);
    // A failed exchange reloads the count into used, so the limit is tested again against what
    // other threads have taken meanwhile.
    do {
        if (amount > limit_[p] - used) {
            // The exchange answers the old value, so one caller alone prints, even when several
            // threads are refused at once. The flag is shared by the three pools.
            if (!refused_.exchange(true)) {
                char line[kBudgetLineBytes];
                const int n = std::snprintf(line, sizeof line, "Tarvex: the world's %s passed its %s budget; %s\n",
                                            what, pool_name(pool), left_out);
                // A cut line has lost its newline; it is put back over the last character before
                // the terminating zero.
                if (n >= int(sizeof line)) line[sizeof line - 2] = '\n';
                tvx::say_line(line);
            }
            return false;
        }
    } while (!used_[p].compare_exchange_weak(used, used + amount, std::memory_order_relaxed));
    return true;
}

void WorldBudget::Give(Pool pool, uint64_t amount) {
    const int p = int(pool);
    uint64_t used = used_[p].load(std::memory_order_relaxed);
    // Stops at 0 instead of wrapping: giving 50 back with 30 used leaves 0.
    while (!used_[p].compare_exchange_weak(used, used - (amount <= used ? amount : used), std::memory_order_relaxed)) {
    }
}

BudgetShare::BudgetShare(BudgetShare&& other) noexcept
    : budget_(std::move(other.budget_)),
      pool_(other.pool_),
      what_(other.what_),
      left_out_(other.left_out_),
      amount_(std::exchange(other.amount_, 0)) {}

BudgetShare& BudgetShare::operator=(BudgetShare&& other) noexcept {
    if (this != &other) {
        // The old share must go back while budget_ and pool_ still say where it came from.
        Reset();
        budget_ = std::move(other.budget_);
        pool_ = other.pool_;
        what_ = other.what_;
        left_out_ = other.left_out_;
        amount_ = std::exchange(other.amount_, 0);
    }
    return *this;
}

bool BudgetShare::Add(const std::shared_ptr<WorldBudget>& budget, uint64_t amount) {
    // This runs before the new budget is asked, so a refusal by a different budget leaves the
    // share empty. A null budget also ends here, with the amount at 0.
    if (budget != budget_) Reset();
    if (!budget) return true;
    if (!budget->Take(pool_, amount, what_, left_out_)) return false;
    budget_ = budget;
    amount_ += amount;
    return true;
}

void BudgetShare::Release(uint64_t amount) {
    if (amount > amount_) amount = amount_;
    if (budget_ && amount) budget_->Give(pool_, amount);
    amount_ -= amount;
}

void BudgetShare::Reset() {
    if (budget_ && amount_) budget_->Give(pool_, amount_);
    budget_.reset();
    amount_ = 0;
}

}  // namespace tvx::scene
