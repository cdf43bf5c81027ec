// Property arithmetic and comparison: compose, relationship and the change test.
#include "interact/values/Property.h"

#include "fileformat/io/Bytes.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>

using namespace tvx::interact;

namespace {

// Which shape of right operand a cell of the compose table takes.
enum class Right { Text, Number, Float, Vector, Rotation };

// Integer and bool rights count as numbers; for a float left they are floats anyway.
Right classify(int32_t kind) {
    switch (kind) {
        case kKindString: return Right::Text;
        case kKindInteger:
        case kKindBool: return Right::Number;
        case kKindFloat: return Right::Float;
        case kKindVector: return Right::Vector;
        default: return Right::Rotation;  // quaternion and matrix
    }
}

// A result as compose makes it: a new property whose current value is set once.
struct NewResult {
    // The type of v picks the setcurvalue overload. That call first copies the fresh current value
    // into the previous one, so the previous value of a new result is the default of its kind.
    template <class T>
    SWproperty2* operator()(int32_t kind, const T& v) {
        auto* p = new SWproperty2(kind);
        p->setcurvalue(v);
        return p;
    }
};

// A result written into the current value of the target's property of its kind.
struct IntoTarget {
    SWcomposetarget& target;
    template <class T>
    SWproperty2* operator()(int32_t kind, const T& v) {
        SWproperty2* p = target.slot(kind);
        // Written straight to the current value, not through setcurvalue, so the previous value of
        // the target's property stays as it was.
        if (p) p->getcurvalue()->setvalue(v, 0);
        return p;
    }
};

// 32-bit two's complement: sums, differences and products wrap; division truncates toward zero,
// gives 0 for a zero divisor and wraps the one quotient that does not fit.
int32_t integer_op(int32_t a, int32_t b, TEXPR_OP op) {
    switch (op) {
        // Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 + 1 gives
        // -2147483648.
        case TEXPR_ADD: return int32_t(uint32_t(a) + uint32_t(b));
        case TEXPR_SUBTRACT: return int32_t(uint32_t(a) - uint32_t(b));
        case TEXPR_MULTIPLY: return int32_t(uint32_t(a) * uint32_t(b));
        // Only division arrives here, because compose_with lets no other operator code through.
        default:
            if (b == 0) return 0;
            // The true quotient, 2147483648, has no 32-bit form, and dividing anyway would be
            // undefined behaviour.
            if (a == INT32_MIN && b == -1) return INT32_MIN;
            return a / b;
    }
}

float float_op(float a, float b, TEXPR_OP op) {
    switch (op) {
        case TEXPR_ADD: return a + b;
        case TEXPR_SUBTRACT: return a - b;
        case TEXPR_MULTIPLY: return a * b;
        // The test also catches -0.0. A vector divided by a number does not come through here and
        // follows IEEE division instead.
        default: return b == 0.0f ? 0.0f : a / b;
    }
}

// The translation of A * T(w): A's 3x3 part applied to w plus A's translation.
CTvx_Vector transform_point(const CTvx_Matrix& a, const CTvx_Vector& w) {
    // The elements lie row by row, with the translation in 3, 7 and 11: an identity 3x3 part with
    // translation (5, 0, 0) takes (1, 2, 3) to (6, 2, 3).
    const float* m = a.data();
    return CTvx_Vector(m[0] * w.x + m[1] * w.y + m[2] * w.z + m[3], m[4] * w.x + m[5] * w.y + m[6] * w.z + m[7],
                       m[8] * w.x + m[9] * w.y + m[10] * w.z + m[11]);
}

// Reads a current value as T with channel 0.
template <class T>
T read(SWproperty2* p, T v) {
    // The outcome of the read is not checked, so the caller's v is the answer when nothing is
    // written to it.
    p->getcurvalue(v);
    return v;
}

// A string_view must not be built from a null pointer, so a missing text becomes an empty view.
std::string_view text_of(const tvx::Text& t) { return t ? std::string_view(t.get()) : std::string_view(); }

template <class Sink>
SWproperty2* compose_string(SWproperty2* left, SWproperty2* right, TEXPR_OP op, Sink& result) {
    // A string without text composes as the empty text.
    tvx::Text a;
    left->getcurvalue(a);
    // Operators other than add answer the left text unchanged and do not read the right operand at
    // all.
    if (op != TEXPR_ADD) return result(kKindString, text_of(a).empty() ? "" : a.get());
    tvx::Text b;
    right->getcurvalue(b);
    const std::string_view x = text_of(a), y = text_of(b);
    tvx::Text joined = tvx::make_text(x.size() + y.size());
    // string_view::copy writes no terminator, so the joined text relies on make_text for it.
    x.copy(joined.get(), x.size());
    y.copy(joined.get() + x.size(), y.size());
    return result(kKindString, static_cast<const char*>(joined.get()));
}

// An integer or float left with a vector right: a vector for add and multiply, the left's kind
// for subtract and divide.
template <class T, class Sink>
SWproperty2* compose_number_vector(int32_t kind, float s, const CTvx_Vector& w, TEXPR_OP op, Sink& result) {
    // T and `kind` must name the same type, as T shapes the scalar results and `kind` labels them.
    // An integer left has already become a float, so 16777217 counts as 16777216 here.
    switch (op) {
        case TEXPR_ADD: return result(kKindVector, CTvx_Vector(s + w.x, s + w.y, s + w.z));
        case TEXPR_MULTIPLY: return result(kKindVector, CTvx_Vector(0.0f, 0.0f, 0.0f));
        case TEXPR_SUBTRACT:
            if constexpr (std::is_same_v<T, int32_t>)
                return result(kind, tvx::ftoi(w.x - s));
            else
                return result(kind, w.x - s);
        default: return result(kind, T(0));
    }
}

template <class Sink>
SWproperty2* compose_integer(SWproperty2* left, SWproperty2* right, TEXPR_OP op, Sink& result) {
    // The right operand decides the result's kind: 7 / 2 with integers is the integer 3, while 7 /
    // 2.0 with a float right is the float 3.5.
    const int32_t a = read(left, int32_t(0));
    switch (classify(right->gettype())) {
        case Right::Text:
        case Right::Number: return result(kKindInteger, integer_op(a, read(right, int32_t(0)), op));
        case Right::Float: return result(kKindFloat, float_op(float(a), read(right, 0.0f), op));
        case Right::Vector:
            return compose_number_vector<int32_t>(kKindInteger, float(a), read(right, CTvx_Vector(0, 0, 0)), op, result);
        default: return result(kKindInteger, int32_t(0));
    }
}

template <class Sink>
SWproperty2* compose_float(SWproperty2* left, SWproperty2* right, TEXPR_OP op, Sink& result) {
    const float a = read(left, 0.0f);
    switch (classify(right->gettype())) {
        case Right::Vector: return compose_number_vector<float>(kKindFloat, a, read(right, CTvx_Vector(0, 0, 0)), op, result);
        case Right::Rotation: return result(kKindFloat, 0.0f);
        // Text, integer, bool and float rights are all read as a float, so the result stays a
        // float.
        default: return result(kKindFloat, float_op(a, read(right, 0.0f), op));
    }
}

template <class Sink>
SWproperty2* compose_bool(SWproperty2* left, SWproperty2* right, TEXPR_OP op, Sink& result) {
    // The right operand is read as a bool whatever its kind, so no classification is needed.
    const bool a = read(left, false), b = read(right, false);
    switch (op) {
        case TEXPR_ADD: return result(kKindBool, a || b);
        // Subtract is true only for true minus false. Multiply and divide below both mean "and".
        case TEXPR_SUBTRACT: return result(kKindBool, a && !b);
        default: return result(kKindBool, a && b);
    }
}

template <class Sink>
SWproperty2* compose_vector(SWproperty2* left, SWproperty2* right, TEXPR_OP op, Sink& result) {
    const CTvx_Vector v = read(left, CTvx_Vector(0, 0, 0));
    switch (classify(right->gettype())) {
        // A text right is converted to a vector by the read and then treated like one.
        case Right::Text:
        case Right::Vector: {
            const CTvx_Vector w = read(right, CTvx_Vector(0, 0, 0));
            switch (op) {
                case TEXPR_ADD: return result(kKindVector, CTvx_Vector(v.x + w.x, v.y + w.y, v.z + w.z));
                case TEXPR_SUBTRACT: return result(kKindVector, CTvx_Vector(v.x - w.x, v.y - w.y, v.z - w.z));
                // The dot product goes into x, so the result stays a vector: (1, 2, 3) times (4,
                // 5, 6) gives (32, 0, 0).
                case TEXPR_MULTIPLY: return result(kKindVector, CTvx_Vector(v.x * w.x + v.y * w.y + v.z * w.z, 0, 0));
                default: return result(kKindVector, CTvx_Vector(0, 0, 0));
            }
        }
        case Right::Rotation: {
            // The translation of T(v) * M, whatever the operator.
            const CTvx_Matrix m = read(right, CTvx_Matrix());
            // Element 15 scales v as in the full matrix product. With e[15] = 1, a translation of
            // (1, 2, 3) and v = (10, 0, 0) the result is (11, 2, 3).
            const float* e = m.data();
            return result(kKindVector, CTvx_Vector(e[3] + v.x * e[15], e[7] + v.y * e[15], e[11] + v.z * e[15]));
        }
        default: {
            // Division by 0 is IEEE division: infinite or not-a-number components.
            const float s = read(right, 0.0f);
            // The number is applied to each component: (1, 2, 3) plus 2 gives (3, 4, 5).
            switch (op) {
                case TEXPR_ADD: return result(kKindVector, CTvx_Vector(v.x + s, v.y + s, v.z + s));
                case TEXPR_SUBTRACT: return result(kKindVector, CTvx_Vector(v.x - s, v.y - s, v.z - s));
                case TEXPR_MULTIPLY: return result(kKindVector, CTvx_Vector(v.x * s, v.y * s, v.z * s));
                default: return result(kKindVector, CTvx_Vector(v.x / s, v.y / s, v.z / s));
            }
        }
    }
}

template <class Sink>
SWproperty2* compose_quaternion(SWproperty2* left, SWproperty2* right, TEXPR_OP op, Sink& result) {
    const CTvx_Quaternion a = read(left, CTvx_Quaternion());
    switch (classify(right->gettype())) {
        case Right::Text:
        case Right::Rotation:
            // The left operand stays on the left, since the order of a rotation product matters. A
            // matrix or text right is read as a quaternion first, and the other operators give the
            // default quaternion.
            return result(kKindQuaternion, op == TEXPR_MULTIPLY ? a * read(right, CTvx_Quaternion()) : CTvx_Quaternion());
        case Right::Vector: {
            // Still a vector, so for this pair the result's kind does not depend on the operator.
            if (op != TEXPR_MULTIPLY) return result(kKindVector, CTvx_Vector(0, 0, 0));
            // Goes through the matrix form, so a quaternion and a matrix left share the same point
            // arithmetic.
            return result(kKindVector, transform_point(a.matrix(), read(right, CTvx_Vector(0, 0, 0))));
        }
        default: return result(kKindQuaternion, CTvx_Quaternion());
    }
}

template <class Sink>
SWproperty2* compose_matrix(SWproperty2* left, SWproperty2* right, TEXPR_OP op, Sink& result) {
    const CTvx_Matrix a = read(left, CTvx_Matrix());
    switch (classify(right->gettype())) {
        case Right::Text:
        // Here a quaternion right is read as a matrix, so the result keeps the left operand's
        // kind.
        case Right::Rotation: return result(kKindMatrix, op == TEXPR_MULTIPLY ? a * read(right, CTvx_Matrix()) : CTvx_Matrix());
        case Right::Vector: {
            if (op != TEXPR_MULTIPLY) return result(kKindVector, CTvx_Vector(0, 0, 0));
            // The vector counts as a point, so the translation of the left matrix is added as well
            // as its 3x3 part applied.
            return result(kKindVector, transform_point(a, read(right, CTvx_Vector(0, 0, 0))));
        }
        default: return result(kKindMatrix, CTvx_Matrix());
    }
}

// Gives 1 for equal, 6 for greater and 10 for less, so a test of the "different" bit matches both
// unequal cases. When neither flag holds the answer is less, which is also what lengths that are
// not a number produce.
uint8_t order(bool equal, bool greater) {
    if (equal) return kRelationEqual;
    return greater ? uint8_t(kRelationDifferent | kRelationGreater) : uint8_t(kRelationDifferent | kRelationLess);
}

// Exact equality of float components; a not-a-number component is never equal.
bool same(const float* a, const float* b, int n) {
    // Compared as numbers, not bytes, so 0.0 and -0.0 are the same.
    for (int i = 0; i < n; ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

template <class Sink>
SWproperty2* compose_with(SWproperty2* left, SWproperty2* right, TEXPR_OP op, Sink& result) {
    // The composers treat an operator they do not list as their last case, so codes outside 0 to 3
    // have to be stopped here.
    if (!right || op < TEXPR_ADD || op > TEXPR_DIVIDE) return nullptr;
    // The left operand's kind chooses the rules, so the operands cannot be swapped: an integer
    // plus a text gives an integer, a text plus an integer gives a text.
    switch (left->gettype()) {
        case kKindString: return compose_string(left, right, op, result);
        case kKindInteger: return compose_integer(left, right, op, result);
        case kKindBool: return compose_bool(left, right, op, result);
        case kKindFloat: return compose_float(left, right, op, result);
        case kKindVector: return compose_vector(left, right, op, result);
        case kKindQuaternion: return compose_quaternion(left, right, op, result);
        case kKindMatrix: return compose_matrix(left, right, op, result);
        default: return nullptr;
    }
}

}  // namespace

void SWproperty2::compose(SWproperty2* right, SWproperty2** out, TEXPR_OP op) {
    if (!out) return;
    // *out is overwritten without destroying what it pointed to, and becomes null when there is no
    // result. The caller owns a new result.
    NewResult result;
    *out = compose_with(this, right, op, result);
}

SWproperty2* SWproperty2::composeinto(SWproperty2* right, SWcomposetarget& target, TEXPR_OP op) {
    // The sink only borrows the target for this one call.
    IntoTarget result{target};
    return compose_with(this, right, op, result);
}

uint8_t SWproperty2::relationship(SWproperty2* right) {
    if (!right) return kRelationDifferent;
    // The right operand is read as the left one's kind before comparing, so swapping the two can
    // change more than the direction of the answer.
    switch (type_) {
        case kKindString: {
            tvx::Text a, b;
            getcurvalue(a);
            right->getcurvalue(b);
            // strcmp order: bytes as unsigned; a missing text is the empty text.
            const int c = std::strcmp(a ? a.get() : "", b ? b.get() : "");
            return order(c == 0, c > 0);
        }
        case kKindInteger: {
            const int32_t a = read(this, int32_t(0)), b = read(right, int32_t(0));
            return order(a == b, a > b);
        }
        case kKindFloat: {
            const float a = read(this, 0.0f), b = read(right, 0.0f);
            if (std::isnan(a) || std::isnan(b)) return kRelationDifferent | kRelationLess;
            return order(a == b, a > b);
        }
        case kKindVector: {
            const CTvx_Vector a = read(this, CTvx_Vector(0, 0, 0)), b = read(right, CTvx_Vector(0, 0, 0));
            // Vectors are ordered by squared length, which sorts like the length without a root:
            // (3, 4, 0) and (5, 0, 0) both give 25 and count as equal.
            const float la = a.x * a.x + a.y * a.y + a.z * a.z, lb = b.x * b.x + b.y * b.y + b.z * b.z;
            return order(la == lb, la > lb);
        }
        case kKindQuaternion: {
            const CTvx_Quaternion a = read(this, CTvx_Quaternion()), b = read(right, CTvx_Quaternion());
            // Also squared length, so a quaternion and its negation count as equal.
            const float la = a.x * a.x + a.y * a.y + a.z * a.z + a.w * a.w;
            const float lb = b.x * b.x + b.y * b.y + b.z * b.z + b.w * b.w;
            return order(la == lb, la > lb);
        }
        // Bools, like matrices below, have no order, so neither the greater nor the less bit is
        // set.
        case kKindBool: return read(this, false) == read(right, false) ? kRelationEqual : kRelationDifferent;
        case kKindMatrix: {
            const CTvx_Matrix a = read(this, CTvx_Matrix()), b = read(right, CTvx_Matrix());
            return same(a.data(), b.data(), 16) ? kRelationEqual : kRelationDifferent;
        }
        default: return kRelationDifferent;
    }
}

// setcurvalue moves the current value into the previous one before it writes, so a change shows
// until the next write: starting from 1, writing 5 makes this true, and writing 5 again makes it
// false.
bool SWproperty2::ischanged() {
    // The whole value at the end of the reference chain is tested, not only the element.
    SWproperty2* p = this;
    while (SWproperty2* r = p->reference_.get()) p = r;
    const SWvalue* cur = p->current_.get();
    const SWvalue* prev = p->previous_.get();
    // The storage is read without conversion. The three values of a property are made with one
    // kind, so the kind of prev also tells what cur holds.
    const void* a = cur->storage();
    const void* b = prev->storage();
    switch (prev->gettype()) {
        case kKindString: {
            const char* x = static_cast<const tvx::Text*>(a)->get();
            const char* y = static_cast<const tvx::Text*>(b)->get();
            // A missing text equals an empty one, so going from none to "" is no change.
            return std::strcmp(x ? x : "", y ? y : "") != 0;
        }
        case kKindInteger: return *static_cast<const int32_t*>(a) != *static_cast<const int32_t*>(b);
        case kKindBool: return *static_cast<const bool*>(a) != *static_cast<const bool*>(b);
        // A value that is not a number never equals itself, so it is reported as changed even when
        // nothing was written.
        case kKindFloat: return !same(static_cast<const float*>(a), static_cast<const float*>(b), 1);
        case kKindVector: {
            const auto& x = *static_cast<const CTvx_Vector*>(a);
            const auto& y = *static_cast<const CTvx_Vector*>(b);
            // Copied into arrays because `same` walks consecutive floats, which spares any
            // assumption about how the class lays out its fields.
            const float fx[3] = {x.x, x.y, x.z}, fy[3] = {y.x, y.y, y.z};
            return !same(fx, fy, 3);
        }
        case kKindQuaternion: {
            const auto& x = *static_cast<const CTvx_Quaternion*>(a);
            const auto& y = *static_cast<const CTvx_Quaternion*>(b);
            const float fx[4] = {x.x, x.y, x.z, x.w}, fy[4] = {y.x, y.y, y.z, y.w};
            return !same(fx, fy, 4);
        }
        case kKindMatrix:
            return !same(static_cast<const CTvx_Matrix*>(a)->data(), static_cast<const CTvx_Matrix*>(b)->data(), 16);
        default: return true;
    }
}
