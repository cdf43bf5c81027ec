// The expression reduction as written, step by step and slowly: for each depth from the deepest
// down to 1, every token of that value where it stands; an opening parenthesis reduces its group
// rank 4 to 1, each rank left to right, and drops its parentheses; an operator reduces with its
// neighbours. The fuzz target holds the engine's one-pass evaluation to it, bit for bit.
#pragma once

#include "interact/expressions/Expression.h"

#include <cstring>
#include <memory>
#include <vector>

namespace tvxfuzz {

inline std::unique_ptr<SWproperty2> reference_solve(SWexpression& e) {
    struct Work {
        TEXPR kind;
        int32_t value;
        TEXPR_OP op;
        std::unique_ptr<SWproperty2> prop;
    };
    std::vector<Work> w;
    for (int32_t i = 0; i < e.getnumelements(); ++i) {
        const SWexpr& t = e.gettoken(i);
        Work x{t.gettype(), t.value, t.getop(), nullptr};
        if (t.gettype() == TEXPR_OPERAND) {
            if (t.isnumber()) {
                x.prop = std::make_unique<SWproperty2>(tvx::interact::kKindFloat);
                x.prop->setinitialvalue(t.getnumber());
            } else if (SWproperty2* p = e.getoperand(i)) {
                x.prop = p->clone();
            } else {
                return nullptr;
            }
            x.value = 0;
        }
        w.push_back(std::move(x));
    }
    if (w.empty()) return nullptr;
    auto reduce = [&](size_t j) -> bool {
        if (j == 0 || j + 1 >= w.size() || w[j - 1].kind != TEXPR_OPERAND || w[j + 1].kind != TEXPR_OPERAND) return false;
        SWproperty2* out = nullptr;
        w[j - 1].prop->compose(w[j + 1].prop.get(), &out, w[j].op);
        if (!out) return false;
        w[j - 1].prop.reset(out);
        w.erase(w.begin() + std::ptrdiff_t(j), w.begin() + std::ptrdiff_t(j) + 2);
        return true;
    };
    for (int32_t d = e.getmaxdepth(); d >= 1; --d) {
        for (size_t i = 0; i < w.size();) {
            if (w[i].kind == TEXPR_OPERAND || w[i].kind == TEXPR_CLOSE || w[i].value != d) {
                ++i;
                continue;
            }
            if (w[i].kind == TEXPR_OPEN) {
                for (int32_t rank = 4; rank >= 1; --rank)
                    for (size_t j = i + 1; j < w.size() && w[j].kind != TEXPR_CLOSE;)
                        if (w[j].kind == TEXPR_OPERATOR && w[j].value == rank) {
                            if (!reduce(j)) return nullptr;
                        } else {
                            ++j;
                        }
                if (i + 2 >= w.size() || w[i + 2].kind != TEXPR_CLOSE) return nullptr;
                w.erase(w.begin() + std::ptrdiff_t(i) + 2);
                w.erase(w.begin() + std::ptrdiff_t(i));
                ++i;
            } else if (!reduce(i)) {
                return nullptr;
            }
        }
    }
    if (w.size() != 1 || w[0].kind != TEXPR_OPERAND) return nullptr;
    return w[0].prop->clone();
}

// Whether two properties hold the same kind and the same bits in their current values (a text
// compared as its bytes).
inline bool same_current_bits(SWproperty2* a, SWproperty2* b) {
    using namespace tvx::interact;
    if (a->gettype() != b->gettype()) return false;
    switch (a->gettype()) {
        case kKindString: {
            tvx::Text x, y;
            a->getcurvalue(x);
            b->getcurvalue(y);
            return std::strcmp(x ? x.get() : "", y ? y.get() : "") == 0;
        }
        case kKindInteger: {
            int32_t x = 0, y = 0;
            a->getcurvalue(x);
            b->getcurvalue(y);
            return x == y;
        }
        case kKindBool: {
            bool x = false, y = false;
            a->getcurvalue(x);
            b->getcurvalue(y);
            return x == y;
        }
        case kKindFloat: {
            float x = 0, y = 0;
            a->getcurvalue(x);
            b->getcurvalue(y);
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case kKindVector: {
            CTvx_Vector x(0, 0, 0), y(0, 0, 0);
            a->getcurvalue(x);
            b->getcurvalue(y);
            const float fx[3] = {x.x, x.y, x.z}, fy[3] = {y.x, y.y, y.z};
            return std::memcmp(fx, fy, sizeof fx) == 0;
        }
        case kKindQuaternion: {
            CTvx_Quaternion x, y;
            a->getcurvalue(x);
            b->getcurvalue(y);
            const float fx[4] = {x.x, x.y, x.z, x.w}, fy[4] = {y.x, y.y, y.z, y.w};
            return std::memcmp(fx, fy, sizeof fx) == 0;
        }
        default: {
            CTvx_Matrix x, y;
            a->getcurvalue(x);
            b->getcurvalue(y);
            return std::memcmp(x.data(), y.data(), 16 * sizeof(float)) == 0;
        }
    }
}

}  // namespace tvxfuzz
