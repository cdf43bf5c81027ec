// Test-only: a value of any of the seven kinds as one variant, so that conversion, compose and
// comparison cases can be tables; with exact comparison (NaN equals NaN) and readable printing.
#pragma once

#include "interact/values/Property.h"
#include "interact/values/Value.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace tvxtest {

using Txt = std::optional<std::string>;  // nullopt: no text
using Sample = std::variant<Txt, int32_t, bool, float, CTvx_Vector, CTvx_Quaternion, CTvx_Matrix>;

inline constexpr int32_t kSampleKinds[] = {1, 2, 4, 8, 16, 32, 64};
inline int32_t kind_of(const Sample& s) { return kSampleKinds[s.index()]; }

inline CTvx_Vector vec(float x, float y, float z) { return CTvx_Vector(x, y, z); }
inline CTvx_Quaternion quat(float x, float y, float z, float w) { return CTvx_Quaternion(x, y, z, w); }
inline CTvx_Matrix mat(const std::array<float, 16>& e) {
    CTvx_Matrix m;
    std::memcpy(m.data(), e.data(), sizeof(float) * 16);
    return m;
}
inline Sample text(const char* s) { return Txt(s); }
inline Sample no_text() { return Txt(); }

// The default content of a kind.
inline Sample default_of(int32_t kind) {
    switch (kind) {
        case 1: return no_text();
        case 2: return int32_t(0);
        case 4: return false;
        case 8: return 0.0f;
        case 16: return vec(0, 0, 0);
        case 32: return CTvx_Quaternion();
        default: return CTvx_Matrix();
    }
}

inline bool same_float(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0 || a == b; }
inline bool same_floats(const float* a, const float* b, int n) {
    for (int i = 0; i < n; ++i)
        if (!same_float(a[i], b[i])) return false;
    return true;
}

inline bool same(const Sample& a, const Sample& b) {
    if (a.index() != b.index()) return false;
    switch (a.index()) {
        case 0: return std::get<0>(a) == std::get<0>(b);
        case 1: return std::get<1>(a) == std::get<1>(b);
        case 2: return std::get<2>(a) == std::get<2>(b);
        case 3: return same_float(std::get<3>(a), std::get<3>(b));
        case 4: {
            const auto &x = std::get<4>(a), &y = std::get<4>(b);
            const float fx[] = {x.x, x.y, x.z}, fy[] = {y.x, y.y, y.z};
            return same_floats(fx, fy, 3);
        }
        case 5: {
            const auto &x = std::get<5>(a), &y = std::get<5>(b);
            const float fx[] = {x.x, x.y, x.z, x.w}, fy[] = {y.x, y.y, y.z, y.w};
            return same_floats(fx, fy, 4);
        }
        default: return same_floats(std::get<6>(a).data(), std::get<6>(b).data(), 16);
    }
}

inline std::string show(const Sample& s) {
    switch (s.index()) {
        case 0: return std::get<0>(s) ? "\"" + *std::get<0>(s) + "\"" : "(no text)";
        case 1: return std::to_string(std::get<1>(s));
        case 2: return std::get<2>(s) ? "true" : "false";
        case 3: return std::to_string(std::get<3>(s)) + "f";
        case 4: {
            const auto& v = std::get<4>(s);
            return "vec(" + std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.z) + ")";
        }
        case 5: {
            const auto& q = std::get<5>(s);
            return "quat(" + std::to_string(q.x) + "," + std::to_string(q.y) + "," + std::to_string(q.z) + "," +
                   std::to_string(q.w) + ")";
        }
        default: {
            std::string out = "mat(";
            for (int i = 0; i < 16; ++i) out += (i ? "," : "") + std::to_string(std::get<6>(s).data()[i]);
            return out + ")";
        }
    }
}

inline ::testing::AssertionResult holds(const Sample& got, const Sample& expected) {
    if (same(got, expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << show(got) << ", expected " << show(expected);
}

// Writes a sample into a value through the typed set operation.
inline bool set_sample(SWvalue& v, const Sample& s, int32_t channel) {
    return std::visit(
        [&](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Txt>)
                return v.setvalue(x ? x->c_str() : static_cast<const char*>(nullptr), channel);
            else
                return v.setvalue(x, channel);
        },
        s);
}

// Reads a value as the kind of `into` (whose content is the "before" of the target) through the
// typed get operation.
inline bool get_sample(SWvalue& v, Sample& into, int32_t channel) {
    return std::visit(
        [&](auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Txt>) {
                tvx::Text t = x ? tvx::copy_text(x->c_str()) : nullptr;
                const bool ok = v.getvalue(t, channel);
                x = t ? Txt(t.get()) : Txt();
                return ok;
            } else {
                return v.getvalue(x, channel);
            }
        },
        into);
}

// A fresh value holding the sample (written through channel 0).
inline std::unique_ptr<SWvalue> value_of(const Sample& s) {
    auto v = SWvalue::Create(kind_of(s));
    set_sample(*v, s, 0);
    return v;
}

// The value's content as a sample of its own kind.
inline Sample content(SWvalue& v) {
    Sample s = default_of(v.gettype());
    get_sample(v, s, 0);
    return s;
}

// A property holding the sample in all three values.
inline std::unique_ptr<SWproperty2> property_of(const Sample& s) {
    auto p = std::make_unique<SWproperty2>(kind_of(s));
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Txt>)
                p->setinitialvalue(x ? x->c_str() : static_cast<const char*>(nullptr));
            else
                p->setinitialvalue(x);
        },
        s);
    return p;
}

// A property's current value as a sample of its kind.
inline Sample current(SWproperty2& p) { return content(*p.getcurvalue()); }
inline Sample previous(SWproperty2& p) { return content(*p.getprevvalue()); }
inline Sample initial(SWproperty2& p) { return content(*p.getinitialvalue()); }

}  // namespace tvxtest
