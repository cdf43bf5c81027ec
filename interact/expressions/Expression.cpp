// Expressions: tokens, destination, consistency, copies, and the world's expression list with
// its records.
#include "interact/expressions/Expression.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "fileformat/Handles.h"
#include "interact/events/EventHost.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

using tvx::fourcc;
using tvx::interact::PropertyLink;
using namespace tvx::interact;

namespace {

// The slot of a kind code in a working slot's properties; -1 for a code that is no kind.
int kind_index(int32_t kind) {
    switch (kind) {
        case kKindString: return 0;
        case kKindInteger: return 1;
        case kKindBool: return 2;
        case kKindFloat: return 3;
        case kKindVector: return 4;
        case kKindQuaternion: return 5;
        case kKindMatrix: return 6;
        default: return -1;
    }
}
constexpr int kKinds = 7;

// What one working property costs: the property and three values of the largest kind, with the
// allocator's own words for each of the four blocks.
constexpr uint64_t kWorkingPropertyBytes = sizeof(SWproperty2) + 3 * sizeof(SWmatrixvalue) + 4 * 16;

}  // namespace

// One place of the operand stack: the operand it holds during a run (a live property or one of
// its own working properties), whether that is a number of the text, and its working properties.
// The first slot also knows whether the expression holds numbers only, and then whether a run
// has already left its value there: such an expression's value never changes, so later runs
// answer it again without composing.
struct SWexpression::Slot {
    SWproperty2* top = nullptr;
    bool number = false;
    bool numbers_only = false;
    bool settled = false;
    std::unique_ptr<SWproperty2> kinds[kKinds];
};

// Hands compose the working property of the slot being reduced into.
class SWexpression::Run final : public SWcomposetarget {
public:
    explicit Run(SWexpression& e) : e_(e) {}
    SWproperty2* slot(int32_t kind) override { return e_.working(at, kind); }
    int32_t at = 0;

private:
    SWexpression& e_;
};

float SWexpr::getnumber() const {
    float f;
    std::memcpy(&f, &operand, sizeof f);
    return f;
}

SWexpression::SWexpression(SWeventhost* world) : world_(world) {}

SWexpression::~SWexpression() = default;

SWexpression::SWexpression(SWexpression* other) : world_(other ? other->world_ : nullptr) {
    if (!other) return;
    budget_ = other->budget_;
    tokens_.reserve(other->tokens_.size());
    for (int32_t i = 0; i < other->getnumelements(); ++i) {
        const SWexpr& t = other->tokens_[size_t(i)];
        if (t.kind == TEXPR_OPERAND && t.code == SWexpr::kReference) {
            // The copy owns its clones (a clone of a reference still views the same property);
            // a dead operand stays dead.
            SWproperty2* p = other->getoperand(i);
            if (p) owned_.push_back(p->clone());
            addreference(p ? owned_.back().get() : nullptr);
        } else {
            tokens_.push_back(t);
        }
    }
    bind_pending();
    charge(tokens_.capacity() * sizeof(SWexpr) + nlinks_ * sizeof(PropertyLink) +
           owned_.size() * kWorkingPropertyBytes);
    maxdepth_ = other->maxdepth_;
    dest_.set(other->getdest());
}

SWproperty2* SWexpression::getoperand(int32_t i) const {
    if (i < 0 || size_t(i) >= tokens_.size()) return nullptr;
    const SWexpr& t = tokens_[size_t(i)];
    if (t.kind != TEXPR_OPERAND || t.code != SWexpr::kReference) return nullptr;
    if (t.operand < nlinks_) return links_[t.operand].get();
    const size_t pending = t.operand - nlinks_;
    return pending < pending_.size() ? pending_[pending] : nullptr;
}

void SWexpression::storedest(SWproperty2* result) {
    if (!result || !consistent_) return;
    if (SWproperty2* d = getdest()) d->setcurvalue(result);
}

SWproperty2* SWexpression::getdest() {
    if (!dest_ && desttext_ && world_) {
        int32_t error = 0;
        dest_.set(world_->getpropertyfromstring(desttext_.get(), &error));
    }
    return dest_.get();
}

bool SWexpression::checkconsistence() {
    if (consistent_) return true;
    consistent_ = true;
    int32_t error = 0;
    std::unique_ptr<SWexpression> again(world_ && source_ ? world_->makeexpression(source_.get(), &error) : nullptr);
    if (!again) {
        consistent_ = false;
        return false;
    }
    // The recompiled tokens join this expression's; their references are bound here again.
    for (int32_t i = 0; i < again->getnumelements(); ++i) {
        const SWexpr& t = again->tokens_[size_t(i)];
        if (t.kind == TEXPR_OPERAND && t.code == SWexpr::kReference)
            addreference(again->getoperand(i));
        else
            tokens_.push_back(t);
    }
    bind_pending();
    invalidate();
    maxdepth_ = again->maxdepth_;
    return true;
}

SWexpr* SWexpression::AddExpr(TEXPR kind, int32_t value) {
    checkconsistence();
    SWexpr t;
    t.kind = uint8_t(kind);
    t.value = int16_t(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX));
    tokens_.push_back(t);
    invalidate();
    return &tokens_.back();
}

void SWexpression::addnumber(float v) {
    SWexpr* t = AddExpr(TEXPR_OPERAND, 0);
    t->code = SWexpr::kNumber;
    std::memcpy(&t->operand, &v, sizeof v);
}

void SWexpression::addreference(SWproperty2* p) {
    SWexpr* t = AddExpr(TEXPR_OPERAND, 0);
    t->code = SWexpr::kReference;
    t->operand = uint32_t(nlinks_ + pending_.size());
    pending_.push_back(p);
}

void SWexpression::addoperator(TEXPR_OP op) {
    SWexpr* t = AddExpr(TEXPR_OPERATOR, int32_t(op) + 1);
    t->code = uint8_t(op);
}

void SWexpression::Clean() {
    std::vector<SWexpr>().swap(tokens_);
    std::vector<SWproperty2*>().swap(pending_);
    links_.reset();
    nlinks_ = 0;
    owned_.clear();
    slots_.reset();
    ops_.reset();
    nslots_ = nops_ = 0;
    prepared_ = false;
    reserved_ = working_ = 0;
    share_.Reset();
}

bool SWexpression::charge(uint64_t amount) { return share_.Add(budget_, amount); }

bool SWexpression::reservefor(size_t text_length) {
    if (world_ && !budget_) budget_ = world_->getbudget();
    const uint64_t tokens = uint64_t(text_length) + 1;
    const uint64_t references = tokens / 3 + 1;
    const uint64_t bytes = tokens * sizeof(SWexpr) + references * sizeof(SWproperty2*);
    if (!charge(bytes)) return false;
    reserved_ += bytes;
    tokens_.reserve(tokens_.size() + size_t(tokens));
    pending_.reserve(pending_.size() + size_t(references));
    return true;
}

bool SWexpression::settle() {
    // What the text made, charged before the trimmed copies are made; then the reservation goes.
    const uint64_t exact = tokens_.size() * sizeof(SWexpr) + (nlinks_ + pending_.size()) * sizeof(PropertyLink);
    if (!charge(exact)) return false;
    std::vector<SWexpr>(tokens_).swap(tokens_);
    bind_pending();
    std::vector<SWproperty2*>().swap(pending_);
    share_.Release(reserved_);
    reserved_ = 0;
    return prepare();
}

void SWexpression::bind_pending() {
    if (pending_.empty()) return;
    const uint32_t n = nlinks_ + uint32_t(pending_.size());
    auto links = std::make_unique<PropertyLink[]>(n);
    for (uint32_t i = 0; i < nlinks_; ++i) links[i].set(links_[i].get());
    for (size_t i = 0; i < pending_.size(); ++i) links[nlinks_ + i].set(pending_[i]);
    links_ = std::move(links);
    nlinks_ = n;
    pending_.clear();
}

void SWexpression::invalidate() {
    if (!prepared_) return;
    prepared_ = false;
    slots_.reset();
    ops_.reset();
    nslots_ = nops_ = 0;
    share_.Release(working_);
    working_ = 0;
}

namespace {

bool is_operator(const SWexpr& t) { return t.kind == TEXPR_OPERATOR; }

}  // namespace

bool SWexpression::prepare() {
    if (prepared_) return true;
    bind_pending();
    // The heights the two stacks reach, found by the walk solve() makes, without values.
    int64_t n = 0, m = 0, top_n = 0, top_m = 0;
    std::vector<int32_t> ops;
    auto reduce = [&] {
        --m;
        if (n >= 2) --n;
    };
    for (size_t i = 0; i < tokens_.size(); ++i) {
        const SWexpr& t = tokens_[i];
        switch (t.kind) {
            case TEXPR_OPERAND: top_n = std::max(top_n, ++n); break;
            case TEXPR_OPERATOR:
                while (m > 0 && is_operator(tokens_[size_t(ops[size_t(m - 1)])]) &&
                       tokens_[size_t(ops[size_t(m - 1)])].value >= t.value)
                    reduce();
                if (size_t(m) == ops.size()) ops.push_back(0);
                ops[size_t(m++)] = int32_t(i);
                top_m = std::max(top_m, m);
                break;
            case TEXPR_OPEN:
                if (size_t(m) == ops.size()) ops.push_back(0);
                ops[size_t(m++)] = int32_t(i);
                top_m = std::max(top_m, m);
                break;
            case TEXPR_CLOSE:
                while (m > 0 && is_operator(tokens_[size_t(ops[size_t(m - 1)])])) reduce();
                if (m > 0) --m;
                break;
            default: break;
        }
    }
    const uint64_t bytes = uint64_t(top_n) * sizeof(Slot) + uint64_t(top_m) * sizeof(int32_t);
    if (!charge(bytes)) return false;
    working_ = bytes;
    slots_ = std::make_unique<Slot[]>(size_t(top_n));
    ops_ = std::make_unique<int32_t[]>(size_t(top_m));
    nslots_ = int32_t(top_n);
    nops_ = int32_t(top_m);
    if (nslots_ > 0)
        slots_[0].numbers_only = std::none_of(tokens_.begin(), tokens_.end(), [](const SWexpr& t) {
            return t.kind == TEXPR_OPERAND && t.code != SWexpr::kNumber;
        });
    prepared_ = true;
    return true;
}

SWproperty2* SWexpression::working(int32_t slot, int32_t kind) {
    const int k = kind_index(kind);
    if (k < 0 || slot < 0 || slot >= nslots_) return nullptr;
    std::unique_ptr<SWproperty2>& p = slots_[size_t(slot)].kinds[k];
    if (!p) {
        if (!charge(kWorkingPropertyBytes)) return nullptr;
        working_ += kWorkingPropertyBytes;
        p = std::make_unique<SWproperty2>(kind);
        p->setflag(kPropertyTemporary, true);
    }
    return p.get();
}

// Operator precedence over the tokens as they stand: an operator first reduces every operator
// before it, back to the nearest open parenthesis, whose rank is not lower ("/" before "*"
// before "-" before "+", and left to right within one). That builds the same composition tree as
// reducing each group's operators rank by rank, innermost group first, and compose only reads
// its operands, so the values are the same; each token is pushed and popped once.
SWproperty2* SWexpression::solve() {
    if (tokens_.empty()) return nullptr;
    if (!prepared_ && !prepare()) return nullptr;
    if (nslots_ > 0 && slots_[0].settled) {
        last_live_ = nullptr;
        last_number_ = slots_[0].number;
        return slots_[0].top;
    }
    Run run(*this);
    int32_t n = 0, m = 0;
    Slot* slots = slots_.get();
    int32_t* ops = ops_.get();
    auto reduce = [&]() -> bool {
        const SWexpr& op = tokens_[size_t(ops[--m])];
        if (n < 2) return false;
        run.at = n - 2;
        SWproperty2* out = slots[n - 2].top->composeinto(slots[n - 1].top, run, op.getop());
        if (!out) return false;
        slots[n - 2].top = out;
        slots[n - 2].number = false;
        --n;
        return true;
    };
    for (size_t i = 0; i < tokens_.size(); ++i) {
        const SWexpr& t = tokens_[i];
        switch (t.kind) {
            case TEXPR_OPERAND: {
                if (n >= nslots_) return nullptr;
                SWproperty2* p = nullptr;
                if (t.code == SWexpr::kNumber) {
                    p = working(n, kKindFloat);
                    if (!p) return nullptr;
                    p->getcurvalue()->setvalue(t.getnumber(), 0);
                } else if (t.code == SWexpr::kReference && t.operand < nlinks_) {
                    p = links_[t.operand].get();
                }
                // An operand whose property has died gives no result.
                if (!p) return nullptr;
                slots[n].top = p;
                slots[n].number = t.code == SWexpr::kNumber;
                ++n;
                break;
            }
            case TEXPR_OPERATOR:
                while (m > 0 && is_operator(tokens_[size_t(ops[m - 1])]) && tokens_[size_t(ops[m - 1])].value >= t.value)
                    if (!reduce()) return nullptr;
                if (m >= nops_) return nullptr;
                ops[m++] = int32_t(i);
                break;
            case TEXPR_OPEN:
                if (m >= nops_) return nullptr;
                ops[m++] = int32_t(i);
                break;
            case TEXPR_CLOSE:
                while (m > 0 && is_operator(tokens_[size_t(ops[m - 1])]))
                    if (!reduce()) return nullptr;
                if (m == 0) return nullptr;
                --m;
                break;
            default: return nullptr;
        }
    }
    while (m > 0) {
        if (!is_operator(tokens_[size_t(ops[m - 1])])) return nullptr;
        if (!reduce()) return nullptr;
    }
    if (n != 1) return nullptr;
    Slot& last = slots[0];
    last_live_ = nullptr;
    const int k = kind_index(last.top->gettype());
    if (k >= 0 && last.top != last.kinds[k].get()) {
        // A lone property of the world: its value is taken into a working property, so that the
        // caller may store it into that very property.
        last_live_ = last.top;
        SWproperty2* copy = working(0, last.top->gettype());
        if (!copy) return nullptr;
        copy->getcurvalue()->setvalue(last.top->getcurvalue(), 0);
        last.top = copy;
    }
    last_number_ = last.number;
    last.settled = last.numbers_only;
    return last.top;
}

std::unique_ptr<SWproperty2> SWexpression::solvecopy() {
    SWproperty2* p = solve();
    if (!p) return nullptr;
    if (last_live_) return last_live_->clone();
    if (last_number_) {
        // A number alone: the copy of a float property made from the text (all three values).
        float v = 0.0f;
        p->getcurvalue(v);
        auto c = std::make_unique<SWproperty2>(kKindFloat);
        c->setinitialvalue(v);
        return c;
    }
    return p->clone();
}

SWexpressionnode* SWexpressions::add(SWexpression* expression) {
    auto* entry = new SWexpressionnode(std::unique_ptr<SWexpression>(expression), createhandle());
    SWlist::add(entry);
    return entry;
}

SWexpressionnode* SWexpressions::findbyhandle(uint32_t handle) const {
    for (auto* e = getfirstentry(); e; e = static_cast<SWexpressionnode*>(e->next))
        if (e->handle == handle) return e;
    return nullptr;
}

SWexpressionnode* SWexpressions::findbyname(const char* name) const {
    if (!name) return nullptr;
    for (auto* e = getfirstentry(); e; e = static_cast<SWexpressionnode*>(e->next))
        if (e->expression && e->expression->getname() && std::strcmp(e->expression->getname(), name) == 0) return e;
    return nullptr;
}

bool SWexpressions::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("72EN"); },
        [this](uint32_t, CTvx_HunkFile& record) {
            // The entry exists even when its record is faulty.
            auto* entry = new SWexpressionnode();
            SWlist::add(entry);
            load_entry(&record, entry);
            return true;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (ended) file->SkipType();
    return file->IsError() == 0;
}

void SWexpressions::load_entry(CTvx_HunkFile* file, SWexpressionnode* entry) {
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("7ESB"); },
        [this, entry](uint32_t, CTvx_HunkFile& r) {
            uint32_t handle = 0, dest = 0;
            std::string text, name;
            r.Get(handle);
            if (r.IsError() != 0) return false;
            entry->handle = handle;
            r.Get(text);
            const bool have_text = r.IsError() == 0;
            r.Get(name);
            r.Get(dest);
            const bool complete = r.IsError() == 0;
            int32_t error = 0;
            entry->expression.reset(have_text && world_ ? world_->makeexpression(text.c_str(), &error) : nullptr);
            if (SWexpression* e = entry->expression.get()) {
                if (complete && dest != 0) e->setdest(world_->getpropertyfromhandle(dest));
                e->setsource(text.c_str());
                if (complete) e->setname(name.c_str());
            }
            // A reader error ends the entry.
            return complete;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (ended) file->SkipType();
}
