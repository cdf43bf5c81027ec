// The conversions between Java values and the engine's.
#include "plugin/java/Conversions.h"

#include "plugin/java/engine/JavaMachine.h"
#include "plugin/Limits.h"
#include "plugin/java/engine/NSJavaMachine.h"

#include <cmath>
#include <cstring>
#include <new>

namespace tvx::plugin::natives {
namespace {

// Carries texts, vectors, matrices, colours and scalar arrays between Java objects and engine
// values through the function table of the JRIEnv. The conversions of data objects first fetch the
// method and field identities from the Java machine and give up when there is none. The vector,
// matrix and RGB readings collect into locals and assign the caller's output only after the last
// exception check, so a failed reading leaves that output as it was. Text leaves Java through
// UTF2StringInto and returns in two passes, one that measures and one that writes.
bool pending(JRIEnv* env) { return env->functions->ExceptionOccurred(env) != 0; }

}  // namespace

// ---- strings ----

size_t UTF2StringInto(const char* utf, char* out) {
    // Read as unsigned, so that a byte of 128 or more does not turn negative in the tests and
    // shifts below where char is signed.
    const auto* in = reinterpret_cast<const unsigned char*>(utf);
    size_t n = 0;
    // Each form checks its continuation bytes one by one against the terminator, so nothing past
    // it is read.
    for (size_t i = 0; in[i] != 0;) {
        const unsigned b0 = in[i];
        if (b0 < 0x80) {
            out[n++] = char(b0);
            ++i;
        } else if ((b0 & 0x20) == 0) {
            if (in[i + 1] == 0) {
                out[n++] = char(b0);
                ++i;
                continue;
            }
            // For example C3 A9: C3 has bit 0x20 clear, and 0x03 << 6 | 0x29 gives 0xE9.
            out[n++] = char(((b0 & 0x1F) << 6 | (in[i + 1] & 0x3F)) & 0xFF);
            i += 2;
        } else {
            // The second test runs only when the first byte after b0 is not the terminator, so
            // in[i + 2] is never read beyond the end.
            if (in[i + 1] == 0 || in[i + 2] == 0) {
                out[n++] = char(b0);
                ++i;
                continue;
            }
            // The lead byte needs no mask: shifted by 12 it lies wholly above the 8 bits kept. For
            // example E2 82 AC is the code 0x20AC and is stored as 0xAC.
            out[n++] = char((b0 << 12 | (in[i + 1] & 0x3F) << 6 | (in[i + 2] & 0x3F)) & 0xFF);
            i += 3;
        }
    }
    out[n] = '\0';
    return n;
}

char* UTF2String(const char* utf) {
    if (!utf) return nullptr;
    // Each form writes one byte for the one, two or three it reads, so the result is never longer
    // than the input and this size is enough.
    char* out = new char[std::strlen(utf) + 1];
    UTF2StringInto(utf, out);
    return out;
}

char* Java2CString(JRIEnv* env, jref string) {
    if (!env || !string) return nullptr;
    const char* utf = env->functions->GetStringUTFChars(env, string);
    if (!utf) return nullptr;
    char* text = nullptr;
    // The allocation in UTF2String can throw; the characters borrowed from Java must be given back
    // before the exception travels on.
    try {
        text = UTF2String(utf);
    } catch (...) {
        env->functions->ReleaseStringUTFChars(env, string, utf);
        throw;
    }
    env->functions->ReleaseStringUTFChars(env, string, utf);
    return text;
}

// Must count exactly what Latin1ToUtf8 writes, because StringOut sizes its buffer from this
// answer.
size_t Latin1Utf8Length(const char* text, size_t length) {
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) n += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
    return n;
}

size_t Latin1ToUtf8(const char* text, size_t length, char* out) {
    size_t n = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out[n++] = char(c);
        } else {
            // c is between 0x80 and 0xFF here, so the lead byte is C2 or C3. For example 0xE9
            // becomes C3 A9.
            out[n++] = char(0xC0 | c >> 6);
            out[n++] = char(0x80 | (c & 0x3F));
        }
    }
    return n;
}

jref StringOut(JRIEnv* env, const char* text) {
    if (!env || !text) return 0;
    // Looks at most one byte past the cap: that is enough to tell a text that is too long without
    // scanning the rest of it. The cap applies to the engine's bytes, and the encoded form may
    // take up to twice as many.
    const size_t length = strnlen(text, tvx::plugin::kMaxJavaStringBytes + 1);
    if (length > tvx::plugin::kMaxJavaStringBytes) return 0;
    const size_t bytes = Latin1Utf8Length(text, length);
    // Short texts, the usual names, need no heap.
    char small[256];
    std::unique_ptr<char[]> large;
    char* out = small;
    // Exactly 256 bytes still fit in the small buffer, since no terminator is written and
    // NewStringUTF is given the count.
    if (bytes > sizeof small) {
        large.reset(new (std::nothrow) char[bytes]);
        if (!large) return 0;
        out = large.get();
    }
    Latin1ToUtf8(text, length, out);
    return env->functions->NewStringUTF(env, out, jint(bytes));
}

// ---- data objects ----

const NSJavaIds* JavaDataIds() {
    // The cast gives null both when there is no machine and when the machine is of another kind,
    // so callers have one test for either case.
    const auto* machine = dynamic_cast<const CNSJavaMachine*>(JavaMachine);
    return machine ? &machine->GetIds() : nullptr;
}

bool Vector3In(JRIEnv* env, jref vector, CTvx_Vector& out) {
    const NSJavaIds* ids = JavaDataIds();
    if (!env || !vector || !ids) return false;
    const JRIFunctions* f = env->functions;
    const float x = f->CallMethodFloat(env, vector, ids->v3_getX, nullptr);
    // Checked after each getter, so that no further Java method is called with an exception
    // pending and the value that came back with it is not used.
    if (pending(env)) return false;
    const float y = f->CallMethodFloat(env, vector, ids->v3_getY, nullptr);
    if (pending(env)) return false;
    const float z = f->CallMethodFloat(env, vector, ids->v3_getZ, nullptr);
    if (pending(env)) return false;
    out = CTvx_Vector(x, y, z);
    return true;
}

bool Vector3Out(JRIEnv* env, const CTvx_Vector& v, jref vector) {
    const NSJavaIds* ids = JavaDataIds();
    if (!env || !vector || !ids) return false;
    JRIValue args[3];
    args[0].f = v.x;
    args[1].f = v.y;
    args[2].f = v.z;
    env->functions->CallMethod(env, vector, ids->v3_setVector, args);
    return !pending(env);
}

bool JavaMatrix2TarvMatrix(JRIEnv* env, jref matrix, CTvx_Matrix& out) {
    const NSJavaIds* ids = JavaDataIds();
    if (!env || !matrix || !ids) return false;
    // Filled apart from the caller's matrix, so that an exception at, say, the tenth element does
    // not leave it half old and half new.
    CTvx_Matrix m = out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            JRIValue args[2];
            args[0].i = i;
            args[1].i = j;
            const float v = env->functions->CallMethodFloat(env, matrix, ids->m4_getValue, args);
            if (pending(env)) return false;
            // Java counts rows and columns from 0 and the engine from 1: getValue(0, 3) lands in
            // element (1, 4).
            m.SetValue(i + 1, j + 1, v);
        }
    }
    out = m;
    return true;
}

bool TarvMatrix2JavaMatrix(JRIEnv* env, const CTvx_Matrix& m, jref matrix) {
    const NSJavaIds* ids = JavaDataIds();
    if (!env || !matrix || !ids) return false;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            JRIValue args[3];
            args[0].i = i;
            args[1].i = j;
            args[2].f = m.GetValue(i + 1, j + 1);
            env->functions->CallMethod(env, matrix, ids->m4_setValue, args);
            // Stops at the first exception. The elements sent before it are not taken back, so
            // after false the Java matrix may be partly updated.
            if (pending(env)) return false;
        }
    }
    return true;
}

// For example 1.0 gives 255, 2.0 gives 510 and so 254, and -0.5 gives -127 and so 129: values
// outside 0 to 1 wrap, they are not clamped.
uint8_t RGBChannel(float v) {
    const double scaled = double(v) * 255.0;
    if (!std::isfinite(scaled)) return 0;
    // Modulo 256 of the truncated value, taken in doubles so that no value is out of range.
    double r = std::fmod(std::trunc(scaled), 256.0);
    // fmod keeps the sign of its first argument, so a negative remainder is moved up into 1 to 255
    // before the cast.
    if (r < 0.0) r += 256.0;
    return uint8_t(int(r));
}

bool RGBIn(JRIEnv* env, jref rgb, float (&out)[3]) {
    const NSJavaIds* ids = JavaDataIds();
    if (!env || !rgb || !ids) return false;
    const JRIFunctions* f = env->functions;
    const float r = f->GetFieldFloat(env, rgb, ids->rgb_R);
    const float g = f->GetFieldFloat(env, rgb, ids->rgb_G);
    const float b = f->GetFieldFloat(env, rgb, ids->rgb_B);
    // One check covers the three field reads, and it comes before any of out is written.
    if (pending(env)) return false;
    out[0] = r;
    out[1] = g;
    out[2] = b;
    return true;
}

void ReportBack(JRIEnv* env, jref report, bool ok) {
    const NSJavaIds* ids = JavaDataIds();
    if (!env || !report || !ids) return;
    env->functions->SetFieldInt(env, report, ids->br_value, ok ? 1 : -1);
}

// ---- arrays ----

jref IntArrayOut(JRIEnv* env, const int32_t* data, jint count) {
    // A null buffer is accepted only with a count of 0. The cap is in elements, not bytes.
    if (!env || count < 0 || count > tvx::plugin::kMaxJavaArrayElements || (count > 0 && !data)) return 0;
    return env->functions->NewScalarArray(env, count, "I", data);
}

jref ByteArrayOut(JRIEnv* env, const int8_t* data, jint count) {
    if (!env || count < 0 || count > tvx::plugin::kMaxJavaArrayElements || (count > 0 && !data)) return 0;
    return env->functions->NewScalarArray(env, count, "B", data);
}

// Every early return but the one for an empty array leaves valid_ false. An empty array is valid
// with data_ null and length 0, so callers must not take a null pointer for a failure.
ArrayIn::ArrayIn(JRIEnv* env, jref array) : env_(env), array_(array) {
    if (!env || !array) return;
    const jint length = env->functions->GetScalarArrayLength(env, array);
    if (pending(env) || length < 0) return;
    if (length == 0) {
        valid_ = true;
        return;
    }
    void* data = env->functions->GetScalarArrayElements(env, array);
    if (!data) return;
    data_ = data;
    length_ = length;
    valid_ = true;
}

ArrayIn::~ArrayIn() {
    // data_ is set only when elements were handed over, so nothing is released otherwise. The env
    // and the array reference must still be usable here, which ties this object to the native call
    // that made it.
    if (data_) env_->functions->ReleaseScalarArrayElements(env_, array_, data_, commit_ ? JRIRelease_Commit : JRIRelease_Abort);
}

// ---- numbers ----

bool AllFinite(const float* values, size_t count) {
    // A count of 0 answers true and never touches the pointer.
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

bool AllFinite(const CTvx_Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool AllFinite(const CTvx_Matrix& m) { return AllFinite(m.data(), 16); }

}  // namespace tvx::plugin::natives
