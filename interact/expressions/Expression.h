// Arithmetic expressions over the live properties of nodes and sounds: compact tokens, the
// compiled expression with its destination and its evaluation, and the world's expression list
// with its records.
#pragma once

#include "fileformat/List.h"
#include "fileformat/Text.h"
#include "interact/values/Property.h"
#include "interact/values/PropertyLink.h"
#include "scene/WorldBudget.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTvx_HunkFile;
class SWeventhost;

enum TEXPR : int32_t { TEXPR_OPERAND = 1, TEXPR_OPERATOR = 2, TEXPR_OPEN = 3, TEXPR_CLOSE = 4 };

namespace tvx::interact {
// The depth counter and maximum depth of an expression start here; the first "(" has depth 5.
constexpr int32_t kExpressionBaseDepth = 4;
// Error codes of compiling and of property references.
constexpr int32_t kExprOk = 0;
constexpr int32_t kExprSyntax = 1;
constexpr int32_t kExprBadPrefix = 3;
constexpr int32_t kExprNoObject = 4;
constexpr int32_t kExprNoProperty = 5;
// The compiled expression does not fit the world's budget.
constexpr int32_t kExprTooLarge = 6;
// How the first refusal of the world's budget names expressions, and what becomes of one left out.
inline constexpr const char* kExpressionsWhat = "expressions";
inline constexpr const char* kExpressionsLeftOut = "actions of expressions left out do nothing";
}  // namespace tvx::interact

// One token, eight bytes: an expression holds a million of them for a megabyte of text. A number
// of the text is kept in the token itself as its 32-bit float; a property reference is an index
// into the expression's weak links, so that a property that dies leaves the token without it.
struct SWexpr {
    // Numbers: the float's bits; references: the index of the link; otherwise 0.
    uint32_t operand = 0;
    // Operators: rank 1-4; opening parenthesis: its depth; otherwise 0.
    int16_t value = 0;
    uint8_t kind = 0;  // TEXPR
    uint8_t code = 0;  // operators: the TEXPR_OP; operands: kNumber or kReference (0: none)

    static constexpr uint8_t kNumber = 1;
    static constexpr uint8_t kReference = 2;

    TEXPR gettype() const { return TEXPR(kind); }
    TEXPR_OP getop() const { return TEXPR_OP(code); }
    bool isnumber() const { return kind == TEXPR_OPERAND && code == kNumber; }
    float getnumber() const;
};
static_assert(sizeof(SWexpr) == 8);

class SWexpression {
public:
    explicit SWexpression(SWeventhost* world);
    // A copy for the same world: the tokens, the maximum depth and the destination. A referenced
    // property is copied as clone() copies it (a reference still views the same property, any
    // other is a snapshot of its values now), owned by the copy. Name, source and destination
    // text stay empty.
    explicit SWexpression(SWexpression* other);
    SWexpression(const SWexpression&) = delete;
    SWexpression& operator=(const SWexpression&) = delete;
    ~SWexpression();

    SWeventhost* getworld() const { return world_; }
    int32_t getnumelements() const { return int32_t(tokens_.size()); }
    const SWexpr& gettoken(int32_t i) const { return tokens_[size_t(i)]; }
    // The property a reference token names (none once it died, or for any other token).
    SWproperty2* getoperand(int32_t i) const;

    // When consistent and there is a destination, the destination's current value takes the
    // result's (the previous value takes the old one). Otherwise, or without a result, nothing.
    void storedest(SWproperty2* result);
    // The destination; when there is none but a destination text, the property that text names
    // becomes the destination (none when it names none, tried again next time).
    SWproperty2* getdest();
    void setdest(SWproperty2* p) { dest_.set(p); }
    void setdeststring(const char* text) { desttext_ = tvx::copy_text(text); }
    const char* getdeststring() const { return desttext_.get(); }

    void setname(const char* name) { name_ = tvx::copy_text(name); }
    const char* getname() const { return name_.get(); }
    void setsource(const char* text) { source_ = tvx::copy_text(text); }
    const char* getsource() const { return source_.get(); }
    int32_t getmaxdepth() const { return maxdepth_; }
    void setmaxdepth(int32_t d) { maxdepth_ = d; }
    bool isconsistent() const { return consistent_; }

    // True when consistent; otherwise compiles the source again and appends its tokens (false,
    // and still inconsistent, when that fails).
    bool checkconsistence();
    // Appends a token of that kind and value (no operand); a value beyond 16 bits is clamped.
    SWexpr* AddExpr(TEXPR kind, int32_t value);
    // Appends an operand: a number, or a live property viewed through a weak link.
    void addnumber(float v);
    void addreference(SWproperty2* p);
    // Appends an operator token with its code and rank.
    void addoperator(TEXPR_OP op);
    // Removes every token and reference.
    void Clean();

    // Takes from the world's budget, before they are made, the tokens and references that a text
    // of that length can compile to at most; false (nothing taken, nothing made) when they do not
    // fit. A text compiles to at most one token a character and the trailing zero, and to at most
    // one reference every three characters ("a.b").
    bool reservefor(size_t text_length);
    // After compiling: charges the tokens and the weak links of the references the text made,
    // makes them to size, gives back the reservation and charges the stacks of a run; false when
    // that does not fit.
    bool settle();
    // Bytes of the world's budget the expression holds.
    uint64_t charged() const { return share_.Amount(); }

    // Evaluates: the property holding the value (the expression's own working property, valid
    // until the next run or the expression's end), or none when an operand died, a pair composed
    // to nothing or there are no tokens. Runs in time linear in the tokens and makes nothing once
    // the first run has made its working properties. The caller neither owns nor changes it.
    SWproperty2* solve();
    // The value as a new property for the caller, as solve() gives it: the copy (clone()) of the
    // one operand left; none as solve() gives none.
    std::unique_ptr<SWproperty2> solvecopy();

private:
    class Run;

    // Working memory: the operand stack (each slot with its properties per result kind, made on
    // first need) and the operator stack, sized from the tokens by a dry run.
    bool prepare();
    void invalidate();
    bool charge(uint64_t amount);
    // Binds the references gathered so far to weak links.
    void bind_pending();
    // The working property of a slot for a result kind, made (and charged) on first need.
    SWproperty2* working(int32_t slot, int32_t kind);

    SWeventhost* world_;
    tvx::interact::PropertyLink dest_;
    bool consistent_ = true;
    tvx::Text name_;
    int32_t maxdepth_ = tvx::interact::kExpressionBaseDepth;
    tvx::Text source_;
    tvx::Text desttext_;

    std::vector<SWexpr> tokens_;
    // References while compiling; then their weak links, one per reference token.
    std::vector<SWproperty2*> pending_;
    std::unique_ptr<tvx::interact::PropertyLink[]> links_;
    uint32_t nlinks_ = 0;
    // Clones a copy owns (the copy's links view them).
    std::vector<std::unique_ptr<SWproperty2>> owned_;

    struct Slot;
    std::unique_ptr<Slot[]> slots_;
    std::unique_ptr<int32_t[]> ops_;
    int32_t nslots_ = 0;
    int32_t nops_ = 0;
    bool prepared_ = false;
    // What the last run's one operand was: a property of the world, or a number of the text.
    SWproperty2* last_live_ = nullptr;
    bool last_number_ = false;
    // What the tokens and links may still take of the reservation, and the working memory of a
    // run, both charged.
    uint64_t reserved_ = 0;
    uint64_t working_ = 0;
    // The budget, taken from the world when the expression is compiled (a merged sub-world's
    // expression outlives the world that compiled it).
    std::shared_ptr<tvx::scene::WorldBudget> budget_;
    tvx::scene::BudgetShare share_{tvx::scene::WorldBudget::Pool::kMemory, tvx::interact::kExpressionsWhat,
                                   tvx::interact::kExpressionsLeftOut};
};

class SWexpressionnode : public SWlistnode {
public:
    SWexpressionnode() = default;
    SWexpressionnode(std::unique_ptr<SWexpression> e, uint32_t handle) : expression(std::move(e)), handle(handle) {}

    std::unique_ptr<SWexpression> expression;
    uint32_t handle = 0;
};

class SWexpressions : public SWlist {
public:
    explicit SWexpressions(SWeventhost* world) : world_(world) {}

    SWexpressionnode* getfirstentry() const { return static_cast<SWexpressionnode*>(getfirst()); }
    // Reads the payload of an expression-list record; answers whether the reader reported no error.
    bool Load(CTvx_HunkFile* file);
    // Appends an entry with a fresh handle and answers it.
    SWexpressionnode* add(SWexpression* expression);
    SWexpressionnode* findbyhandle(uint32_t handle) const;
    // The first entry whose expression's name equals the text exactly.
    SWexpressionnode* findbyname(const char* name) const;

private:
    void load_entry(CTvx_HunkFile* file, SWexpressionnode* entry);

    SWeventhost* world_;
};
