// Arithmetic expressions over the live properties of nodes and sounds: tokens, the compiled
// expression with its destination, and the world's expression list with its records.
#pragma once

#include "fileformat/List.h"
#include "interact/Property.h"
#include "interact/PropertyLink.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <memory>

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
}  // namespace tvx::interact

// One token. An operand views its property through a weak link; the numbers of the text (and
// copies made for evaluation) are owned by the token as well.
class SWexpr : public SWlistnode {
public:
    SWexpr(TEXPR kind, int32_t value) : kind(kind), value(value) {}

    SWproperty2* getoperand() const { return operand.get(); }
    // Views p (not owned).
    void setoperand(SWproperty2* p) {
        owned.reset();
        operand.set(p);
    }
    // Takes p over.
    void setowned(std::unique_ptr<SWproperty2> p) {
        operand.set(p.get());
        owned = std::move(p);
    }
    bool isowned() const { return owned != nullptr; }

    TEXPR kind;
    // Operators: rank 1-4; opening parenthesis: its depth; otherwise 0.
    int32_t value;
    TEXPR_OP op = TEXPR_ADD;

private:
    tvx::interact::PropertyLink operand;
    std::unique_ptr<SWproperty2> owned;
};

class SWexpression : public SWlist {
public:
    explicit SWexpression(SWeventhost* world) : world_(world) {}
    // A copy for the same world: the tokens (operands copied as clone() copies them), the maximum
    // depth and the destination. Name, source and destination text stay empty.
    explicit SWexpression(SWexpression* other);

    SWeventhost* getworld() const { return world_; }
    SWexpr* getfirsttoken() const { return static_cast<SWexpr*>(getfirst()); }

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
    // Appends a token of that kind and value (no operand).
    SWexpr* AddExpr(TEXPR kind, int32_t value);
    // Removes every token.
    void Clean();

private:
    SWeventhost* world_;
    tvx::interact::PropertyLink dest_;
    bool consistent_ = true;
    tvx::Text name_;
    int32_t maxdepth_ = tvx::interact::kExpressionBaseDepth;
    tvx::Text source_;
    tvx::Text desttext_;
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
