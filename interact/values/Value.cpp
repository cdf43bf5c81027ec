// Typed values: one conversion core for the 7 x 7 conversions, and the set, get, view and mirror
// operations of every kind over it.
#include "interact/values/Value.h"

#include "fileformat/io/Bytes.h"
#include "interact/Limits.h"
#include "interact/values/NumberText.h"

#include <cstring>

namespace tvx::interact {

namespace {

// How a source kind is written into a target kind. The table is the whole conversion rule set;
// the executor below knows only these few shapes.
enum class Rule : uint8_t {
    Copy,           // same kind: the whole value
    Refuse,         // vector and quaternion refuse each other
    FromText,       // parse the text as the target kind
    ToText,         // format the source as text
    Scalar,         // between integer, bool and float
    ToComponent,    // a single number into the component the channel picks
    FromComponent,  // the component the channel picks, as a single number
    VectorToMatrix, // the translation
    QuaternionToMatrix,
    MatrixToVector,
    MatrixToQuaternion,
};

constexpr int kind_index(int32_t k) {
    switch (k) {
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

using R = Rule;
// Rows: source kind; columns: target kind; both in the order string, integer, bool, float,
// vector, quaternion, matrix.
constexpr Rule kRules[7][7] = {
    {R::Copy, R::FromText, R::FromText, R::FromText, R::FromText, R::FromText, R::FromText},
    {R::ToText, R::Copy, R::Scalar, R::Scalar, R::ToComponent, R::ToComponent, R::ToComponent},
    {R::ToText, R::Scalar, R::Copy, R::Scalar, R::ToComponent, R::ToComponent, R::ToComponent},
    {R::ToText, R::Scalar, R::Scalar, R::Copy, R::ToComponent, R::ToComponent, R::ToComponent},
    {R::ToText, R::FromComponent, R::FromComponent, R::FromComponent, R::Copy, R::Refuse, R::VectorToMatrix},
    {R::ToText, R::FromComponent, R::FromComponent, R::FromComponent, R::Refuse, R::Copy, R::QuaternionToMatrix},
    {R::ToText, R::FromComponent, R::FromComponent, R::FromComponent, R::MatrixToVector, R::MatrixToQuaternion,
     R::Copy},
};

// The component a channel picks: vector 1 y, 2 z, else x; quaternion 0-3 x, y, z, w, else x;
// matrix 0-15 in row-major order, else element 0.
float& component(int32_t kind, void* p, int32_t c) {
    switch (kind) {
        case kKindVector: {
            auto& v = *static_cast<CTvx_Vector*>(p);
            return c == 1 ? v.y : c == 2 ? v.z : v.x;
        }
        case kKindQuaternion: return (*static_cast<CTvx_Quaternion*>(p))[c];
        default: return static_cast<CTvx_Matrix*>(p)->data()[c >= 0 && c < 16 ? c : 0];
    }
}

float component(int32_t kind, const void* p, int32_t c) { return component(kind, const_cast<void*>(p), c); }

// A single number of one of the three scalar kinds.
struct Number {
    int32_t kind;
    int32_t i;
    bool b;
    float f;
};

Number read_number(int32_t kind, const void* p) {
    switch (kind) {
        case kKindInteger: return {kind, *static_cast<const int32_t*>(p), false, 0.0f};
        case kKindBool: return {kind, 0, *static_cast<const bool*>(p), 0.0f};
        default: return {kKindFloat, 0, false, *static_cast<const float*>(p)};
    }
}

// A single number as a float component: a bool is 1 or 0.
float number_as_float(const Number& n) {
    switch (n.kind) {
        case kKindInteger: return float(n.i);
        case kKindBool: return n.b ? 1.0f : 0.0f;
        default: return n.f;
    }
}

void write_number(int32_t kind, void* p, const Number& n) {
    switch (kind) {
        case kKindInteger:
            *static_cast<int32_t*>(p) = n.kind == kKindInteger ? n.i : n.kind == kKindBool ? (n.b ? 1 : 0) : tvx::ftoi(n.f);
            break;
        case kKindBool:
            // A not-a-number float is "not 0".
            *static_cast<bool*>(p) = n.kind == kKindInteger ? n.i != 0 : n.kind == kKindBool ? n.b : n.f != 0.0f;
            break;
        default: *static_cast<float*>(p) = number_as_float(n); break;
    }
}

const char* source_text(const void* p) { return *static_cast<const char* const*>(p); }

bool equals_true(const char* s) {
    static const char kTrue[] = "true";
    for (int i = 0; i < 4; ++i) {
        const char c = s[i];
        if ((c >= 'A' && c <= 'Z' ? char(c + 32) : c) != kTrue[i]) return false;
    }
    return s[4] == 0;
}

// The default content a target takes from a string value that holds no text.
void write_default(int32_t kind, void* p) {
    switch (kind) {
        case kKindInteger: *static_cast<int32_t*>(p) = 0; break;
        case kKindBool: *static_cast<bool*>(p) = false; break;
        case kKindFloat: *static_cast<float*>(p) = 0.0f; break;
        case kKindVector: *static_cast<CTvx_Vector*>(p) = CTvx_Vector(0.0f, 0.0f, 0.0f); break;
        case kKindQuaternion: *static_cast<CTvx_Quaternion*>(p) = CTvx_Quaternion(); break;
        case kKindMatrix: *static_cast<CTvx_Matrix*>(p) = CTvx_Matrix(); break;
        default: break;
    }
}

void from_text(const char* s, int32_t kind, void* p) {
    switch (kind) {
        case kKindInteger: *static_cast<int32_t*>(p) = parse_int(s); break;
        case kKindBool: *static_cast<bool*>(p) = equals_true(s); break;
        case kKindFloat: *static_cast<float*>(p) = float(parse_double(s)); break;
        case kKindVector: {
            float f[3];
            parse_floats(s, f, 3);
            *static_cast<CTvx_Vector*>(p) = CTvx_Vector(f[0], f[1], f[2]);
            break;
        }
        case kKindQuaternion: {
            float f[4];
            parse_floats(s, f, 4);
            *static_cast<CTvx_Quaternion*>(p) = CTvx_Quaternion(f[0], f[1], f[2], f[3]);
            break;
        }
        default: {
            float f[16];
            parse_floats(s, f, 16);
            std::memcpy(static_cast<CTvx_Matrix*>(p)->data(), f, sizeof f);
            break;
        }
    }
}

size_t join4(char* out, const float* v, int n) {
    size_t len = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) out[len++] = ',';
        len += format_float4(out + len, v[i]);
    }
    return len;
}

void to_text(int32_t kind, const void* p, Text& out) {
    char buf[tvx::interact::kCompositeTextMax];
    size_t len = 0;
    switch (kind) {
        case kKindInteger: len = format_int(buf, *static_cast<const int32_t*>(p)); break;
        case kKindBool: {
            const char* t = *static_cast<const bool*>(p) ? "true" : "false";
            len = std::strlen(t);
            std::memcpy(buf, t, len);
            break;
        }
        case kKindFloat: len = format_float6(buf, *static_cast<const float*>(p)); break;
        case kKindVector: {
            const auto& v = *static_cast<const CTvx_Vector*>(p);
            const float f[3] = {v.x, v.y, v.z};
            len = join4(buf, f, 3);
            break;
        }
        case kKindQuaternion: {
            const auto& q = *static_cast<const CTvx_Quaternion*>(p);
            const float f[4] = {q.x, q.y, q.z, q.w};
            len = join4(buf, f, 4);
            break;
        }
        default: len = join4(buf, static_cast<const CTvx_Matrix*>(p)->data(), 16); break;
    }
    out = copy_text(std::string_view(buf, len));
}

void copy_same(int32_t kind, const void* s, void* t) {
    switch (kind) {
        case kKindString: {
            // The copy is made before the old text goes: source and target may be one text.
            if (const char* text = source_text(s)) *static_cast<Text*>(t) = copy_text(text);
            break;
        }
        case kKindInteger: *static_cast<int32_t*>(t) = *static_cast<const int32_t*>(s); break;
        case kKindBool: *static_cast<bool*>(t) = *static_cast<const bool*>(s); break;
        case kKindFloat: *static_cast<float*>(t) = *static_cast<const float*>(s); break;
        case kKindVector: *static_cast<CTvx_Vector*>(t) = *static_cast<const CTvx_Vector*>(s); break;
        case kKindQuaternion: *static_cast<CTvx_Quaternion*>(t) = *static_cast<const CTvx_Quaternion*>(s); break;
        default: *static_cast<CTvx_Matrix*>(t) = *static_cast<const CTvx_Matrix*>(s); break;
    }
}

}  // namespace

bool convert(int32_t sk, const void* s, int32_t tk, void* t, int32_t c) {
    const int si = kind_index(sk), ti = kind_index(tk);
    if (si < 0 || ti < 0 || !s || !t) return false;
    switch (kRules[si][ti]) {
        case Rule::Copy: copy_same(sk, s, t); return true;
        case Rule::Refuse: return false;
        case Rule::FromText: {
            const char* text = source_text(s);
            if (text)
                from_text(text, tk, t);
            else
                write_default(tk, t);
            return true;
        }
        case Rule::ToText: to_text(sk, s, *static_cast<Text*>(t)); return true;
        case Rule::Scalar: write_number(tk, t, read_number(sk, s)); return true;
        case Rule::ToComponent: component(tk, t, c) = number_as_float(read_number(sk, s)); return true;
        case Rule::FromComponent: write_number(tk, t, Number{kKindFloat, 0, false, component(sk, s, c)}); return true;
        case Rule::VectorToMatrix:
            static_cast<CTvx_Matrix*>(t)->settranslation(*static_cast<const CTvx_Vector*>(s));
            return true;
        case Rule::QuaternionToMatrix:
            *static_cast<CTvx_Matrix*>(t) = static_cast<const CTvx_Quaternion*>(s)->matrix();
            return true;
        case Rule::MatrixToVector:
            *static_cast<CTvx_Vector*>(t) = static_cast<const CTvx_Matrix*>(s)->gettranslation();
            return true;
        case Rule::MatrixToQuaternion:
            *static_cast<CTvx_Quaternion*>(t) = static_cast<const CTvx_Matrix*>(s)->quaternion();
            return true;
    }
    return false;
}

}  // namespace tvx::interact

using namespace tvx::interact;

namespace {

// A value's storage as a conversion source: a string's Text is handed over as its pointer.
struct Source {
    Source(int32_t kind, const void* storage)
        : text(kind == kKindString ? static_cast<const tvx::Text*>(storage)->get() : nullptr),
          p(kind == kKindString ? static_cast<const void*>(&text) : storage) {}
    const char* text;
    const void* p;
};

}  // namespace

std::unique_ptr<SWvalue> SWvalue::Create(int32_t kind) {
    switch (kind) {
        case kKindString: return std::make_unique<SWstringvalue>();
        case kKindInteger: return std::make_unique<SWintegervalue>();
        case kKindBool: return std::make_unique<SWboolvalue>();
        case kKindFloat: return std::make_unique<SWfloatvalue>();
        case kKindVector: return std::make_unique<SWvectorvalue>();
        case kKindQuaternion: return std::make_unique<SWquaternionvalue>();
        case kKindMatrix: return std::make_unique<SWmatrixvalue>();
        default: return nullptr;
    }
}

std::unique_ptr<SWvalue> SWvalue::Create(int32_t kind, SWvalue* from, bool view) {
    switch (kind) {
        case kKindString: return std::make_unique<SWstringvalue>(from, view);
        case kKindInteger: return std::make_unique<SWintegervalue>(from, view);
        case kKindBool: return std::make_unique<SWboolvalue>(from, view);
        case kKindFloat: return std::make_unique<SWfloatvalue>(from, view);
        case kKindVector: return std::make_unique<SWvectorvalue>(from, view);
        case kKindQuaternion: return std::make_unique<SWquaternionvalue>(from, view);
        case kKindMatrix: return std::make_unique<SWmatrixvalue>(from, view);
        default: return nullptr;
    }
}

bool SWvalue::Copy(SWvalue* target, SWvalue* source) {
    if (!target || !source) return false;
    return target->setvalue(source, 0);
}

void SWvalue::adopt(SWvalue* from, bool view) {
    if (!from) return;
    if (view) {
        // The view reads its value once through channel 0; SetRefChannel then narrows it.
        viewed_ = from;
        refresh();
    } else {
        from->get_into(kind_, active_, 0);
    }
}

int32_t SWvalue::forward_channel(int32_t source_kind, int32_t caller_channel) const {
    if (kind_ != kKindString) return channel_;
    // A string view passes its caller's channel for single numbers and values (source kind 0),
    // and channel 0 for texts, bools and composites.
    return source_kind == kKindInteger || source_kind == kKindFloat || source_kind == 0 ? caller_channel : 0;
}

bool SWvalue::refresh() { return viewed_->get_into(kind_, active_, kind_ == kKindString ? 0 : channel_); }

bool SWvalue::set_from(int32_t source_kind, const void* source, int32_t channel, bool forwarded) {
    if (!viewed_) return convert(source_kind, source, kind_, active_, channel);
    if (forwarded) {
        // A view inside a chain takes the write into its copy through the channel it came
        // with, then writes the whole copy on through its own channel. Passing the value on
        // through its own channel instead would put it in another component than the one the
        // outer view reads back.
        refresh();
        convert(source_kind, source, kind_, active_, channel);
        const Source copy(kind_, active_);
        viewed_->set_from(kind_, copy.p, forward_channel(kind_, channel), true);
    } else {
        viewed_->set_from(source_kind, source, forward_channel(source_kind, channel), true);
    }
    return refresh();
}

bool SWvalue::set_no_text() {
    if (viewed_) {
        viewed_->set_no_text();
        return refresh();
    }
    // A missing text empties a string value and is refused by every other kind.
    if (kind_ != kKindString) return false;
    static_cast<tvx::Text*>(active_)->reset();
    return true;
}

bool SWvalue::get_into(int32_t target_kind, void* target, int32_t channel) {
    if (viewed_) {
        const bool refreshed = refresh();
        const Source s(kind_, active_);
        convert(kind_, s.p, target_kind, target, channel);
        return refreshed;
    }
    const Source s(kind_, active_);
    return convert(kind_, s.p, target_kind, target, channel);
}

bool SWvalue::setvalue(SWvalue* source, int32_t channel) { return set_from_value(source, channel, false); }

bool SWvalue::set_from_value(SWvalue* source, int32_t channel, bool forwarded) {
    if (!source) return false;
    if (!viewed_) {
        // The source reads itself as this kind; the channel applies to it.
        source->get_into(kind_, active_, channel);
        return true;
    }
    if (forwarded) {
        // Inside a chain: into the copy, then on as a whole (see set_from).
        refresh();
        source->get_into(kind_, active_, channel);
        const Source copy(kind_, active_);
        viewed_->set_from(kind_, copy.p, forward_channel(kind_, channel), true);
    } else {
        viewed_->set_from_value(source, forward_channel(0, channel), true);
    }
    return refresh();
}

bool SWvalue::getvalue(SWvalue& target, int32_t channel) {
    const bool refreshed = viewed_ ? refresh() : true;
    const Source s(kind_, active_);
    target.set_from(kind_, s.p, kind_ == kKindString ? 0 : channel);
    return refreshed;
}

bool SWvalue::setvalue(int32_t v, int32_t channel) { return set_from(kKindInteger, &v, channel); }
bool SWvalue::setvalue(bool v, int32_t channel) { return set_from(kKindBool, &v, channel); }
bool SWvalue::setvalue(float v, int32_t channel) { return set_from(kKindFloat, &v, channel); }
bool SWvalue::setvalue(const CTvx_Vector& v, int32_t channel) { return set_from(kKindVector, &v, channel); }
bool SWvalue::setvalue(const CTvx_Quaternion& v, int32_t channel) { return set_from(kKindQuaternion, &v, channel); }
bool SWvalue::setvalue(const CTvx_Matrix& v, int32_t channel) { return set_from(kKindMatrix, &v, channel); }

bool SWvalue::setvalue(const char* v, int32_t channel) {
    if (!v) return set_no_text();
    return set_from(kKindString, &v, channel);
}

bool SWvalue::getvalue(int32_t& v, int32_t channel) { return get_into(kKindInteger, &v, channel); }
bool SWvalue::getvalue(bool& v, int32_t channel) { return get_into(kKindBool, &v, channel); }
bool SWvalue::getvalue(tvx::Text& v, int32_t channel) { return get_into(kKindString, &v, channel); }
bool SWvalue::getvalue(float& v, int32_t channel) { return get_into(kKindFloat, &v, channel); }
bool SWvalue::getvalue(CTvx_Vector& v, int32_t channel) { return get_into(kKindVector, &v, channel); }
bool SWvalue::getvalue(CTvx_Quaternion& v, int32_t channel) { return get_into(kKindQuaternion, &v, channel); }
bool SWvalue::getvalue(CTvx_Matrix& v, int32_t channel) { return get_into(kKindMatrix, &v, channel); }

bool SWvalue::canreference(int32_t kind) const {
    if (!is_kind(kind)) return false;
    switch (kind_) {
        case kKindVector: return kind == kKindString || kind == kKindVector || kind == kKindMatrix;
        case kKindQuaternion: return kind == kKindString || kind == kKindQuaternion || kind == kKindMatrix;
        case kKindMatrix: return kind != kKindInteger && kind != kKindBool && kind != kKindFloat;
        default: return true;
    }
}

void SWvalue::SetRefChannel(int32_t channel) {
    channel_ = channel;
    if (viewed_) refresh();
}

void SWmatrixvalue::Channel2Indexes(int32_t channel, int32_t& column, int32_t& row) {
    if (channel < 0 || channel > 15) channel = 0;
    column = channel % 4 + 1;
    row = channel / 4 + 1;
}

SWstringvalue::SWstringvalue(const char* text) { own_ = tvx::copy_text(text); }

void SWstringvalue::clean() { static_cast<tvx::Text*>(active())->reset(); }

void SWstringvalue::copystr(const char* text) {
    tvx::Text fresh = tvx::copy_text(text);  // the argument may be this value's own text
    *static_cast<tvx::Text*>(active()) = std::move(fresh);
}

const char* SWstringvalue::text() const { return static_cast<const tvx::Text*>(storage())->get(); }
