// How values cross between Java and the engine: strings both ways, matrices, vectors, colour
// channels, integer and byte arrays, status reports, and the finite check. Every reading
// conversion is made before a native enters its gate and every writing one after it has left
// (see plugin/java/NativeFrame.h); none calls into a null object, and none raises a Java
// exception of its own (one that Java or the layer raises stays pending, and the conversion then
// answers failure).
#pragma once

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"
#include "fileformat/Text.h"
#include "platform/JavaRuntime.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct NSJavaIds;

namespace tvx::plugin::natives {

// ---- strings ----

// Java's UTF-8 text as the engine's 8-bit text, on the heap (freed with delete[]); null in, null
// out. A byte below 128 is copied; a byte with the top bit set starts a two-byte form, or a
// three-byte form when its bit 0x20 is set, whose code is stored as its low 8 bits; a form cut
// short by the terminator is copied as its lone first byte. Reads nothing past the terminator.
char* UTF2String(const char* utf);
// The same into a buffer: `out` must hold strlen(utf) + 1 bytes. Answers the bytes written
// before the terminator.
size_t UTF2StringInto(const char* utf, char* out);
// A Java string's text as the engine's 8-bit text; null for a null string (whose characters are
// never asked for) or a failure.
char* Java2CString(JRIEnv* env, jref string);
// The engine's one heap text type (fileformat/Text.h).
using tvx::Text;
inline Text Java2CText(JRIEnv* env, jref string) { return Text(Java2CString(env, string)); }

// The bytes the engine's 8-bit Latin-1 text takes as modified UTF-8 (no terminator): a byte below
// 128 stays, others take two bytes; 0 never occurs in a C text.
size_t Latin1Utf8Length(const char* text, size_t length);
// Writes that form into `out` (Latin1Utf8Length bytes); answers the bytes written.
size_t Latin1ToUtf8(const char* text, size_t length, char* out);
// A new Java string of the engine's text; 0 for a null text, a text longer than the cap or a
// failure.
jref StringOut(JRIEnv* env, const char* text);

// ---- data objects (identities looked up by the Java machine) ----

// The identities of the data classes; null without the runtime Java machine.
const NSJavaIds* JavaDataIds();

// Vector3 in: getX(), getY(), getZ() in that order. False for a null object, no machine, or a
// Java exception (left pending).
bool Vector3In(JRIEnv* env, jref vector, CTvx_Vector& out);
// Vector3 out: one setVector(x, y, z). False as above.
bool Vector3Out(JRIEnv* env, const CTvx_Vector& v, jref vector);
// Matrix4x4 in: the engine element (i+1, j+1) takes getValue(i, j), row by row. False as above.
bool JavaMatrix2TarvMatrix(JRIEnv* env, jref matrix, CTvx_Matrix& out);
// Matrix4x4 out: setValue(i, j, engine element (i+1, j+1)) row by row. False as above.
bool TarvMatrix2JavaMatrix(JRIEnv* env, const CTvx_Matrix& m, jref matrix);

// An 8-bit colour channel from a float of RGB: trunc(v * 255.0) taken modulo 256, not negative;
// NaN and infinities give 0.
uint8_t RGBChannel(float v);
// The three float fields of an RGB object. False for a null object, no machine, or a Java
// exception (left pending).
bool RGBIn(JRIEnv* env, jref rgb, float (&out)[3]);

// Sets a BackReport's value: 1 for success, -1 for failure. Nothing for a null object.
void ReportBack(JRIEnv* env, jref report, bool ok);

// ---- arrays ----

// A new Java array of `count` elements of the buffer; 0 for a negative count, one above the cap,
// or a failure.
jref IntArrayOut(JRIEnv* env, const int32_t* data, jint count);
jref ByteArrayOut(JRIEnv* env, const int8_t* data, jint count);

// A Java int or byte array's elements for a scope, given back when it ends (written back only
// when commit() was called). Empty for a null array or a failure.
class ArrayIn {
public:
    ArrayIn(JRIEnv* env, jref array);
    ~ArrayIn();
    ArrayIn(const ArrayIn&) = delete;
    ArrayIn& operator=(const ArrayIn&) = delete;

    // The elements were had (an empty array too).
    explicit operator bool() const { return valid_; }
    // Elements, from the layer.
    jint length() const { return length_; }
    int32_t* ints() const { return static_cast<int32_t*>(data_); }
    int8_t* bytes() const { return static_cast<int8_t*>(data_); }
    // The elements are written back into the array when the scope ends.
    void commit() { commit_ = true; }

private:
    JRIEnv* env_;
    jref array_;
    void* data_ = nullptr;
    jint length_ = 0;
    bool valid_ = false;
    bool commit_ = false;
};

// ---- numbers ----

// Whether every value is finite: what a transform, a placement or a material may take.
bool AllFinite(const float* values, size_t count);
bool AllFinite(const CTvx_Vector& v);
bool AllFinite(const CTvx_Matrix& m);

}  // namespace tvx::plugin::natives
