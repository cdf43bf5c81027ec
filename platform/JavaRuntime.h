// The Java runtime interface that a browser offers its plug-ins: the scalar types, references,
// member identities, argument values, and the per-thread environment with its function table.
// The plug-in reaches Java only through this table; the runtime behind it is the browser's.
#pragma once

#include <cstdint>

extern "C" {

typedef int32_t jint;
typedef int16_t jshort;
typedef int8_t jbyte;
typedef uint8_t jbool;
typedef float jfloat;
typedef double jdouble;

// A reference to a Java object, string, class or array: an id the runtime hands out, 0 for none.
typedef uint32_t jref;

// Opaque member identities, valid for the runtime's life.
typedef const struct JRIMember* JRIMethodID;
typedef const struct JRIMember* JRIFieldID;

// One argument of a call, of the kind its place in the method's signature names.
union JRIValue {
    jbool z;
    jbyte b;
    jshort s;
    jint i;
    jfloat f;
    jdouble d;
    jref l;
};

// How element buffers are given back: written into the array, or dropped (only read).
constexpr jint JRIRelease_Commit = 0;
constexpr jint JRIRelease_Abort = 2;

struct JRIEnv;

// Every entry answers 0, null or false, or does nothing, on failure, and then leaves a Java
// exception pending. While an exception is pending on the calling thread, every entry except
// the exception entries does nothing (the release entries and PopLocalFrame still free memory).
struct JRIFunctions {
    jref (*FindClass)(JRIEnv* env, const char* name);
    jref (*NewGlobalRef)(JRIEnv* env, jref ref);
    void (*DisposeGlobalRef)(JRIEnv* env, jref ref);
    JRIMethodID (*GetMethodID)(JRIEnv* env, jref clazz, const char* name, const char* signature);
    JRIFieldID (*GetFieldID)(JRIEnv* env, jref clazz, const char* name, const char* signature);

    // `args` holds one value per parameter of the method's signature.
    void (*CallMethod)(JRIEnv* env, jref obj, JRIMethodID method, const JRIValue* args);
    jbool (*CallMethodBoolean)(JRIEnv* env, jref obj, JRIMethodID method, const JRIValue* args);
    jfloat (*CallMethodFloat)(JRIEnv* env, jref obj, JRIMethodID method, const JRIValue* args);

    jfloat (*GetFieldFloat)(JRIEnv* env, jref obj, JRIFieldID field);
    jint (*GetFieldInt)(JRIEnv* env, jref obj, JRIFieldID field);
    jref (*GetFieldObject)(JRIEnv* env, jref obj, JRIFieldID field);
    void (*SetFieldInt)(JRIEnv* env, jref obj, JRIFieldID field, jint value);
    void (*SetFieldShort)(JRIEnv* env, jref obj, JRIFieldID field, jshort value);

    // `length` bytes of modified UTF-8.
    jref (*NewStringUTF)(JRIEnv* env, const char* bytes, jint length);
    // Modified UTF-8, terminated; given back with ReleaseStringUTFChars.
    const char* (*GetStringUTFChars)(JRIEnv* env, jref string);

    // `signature` is "I" or "B"; `initial` holds `length` elements, or is null for zeros.
    jref (*NewScalarArray)(JRIEnv* env, jint length, const char* signature, const void* initial);
    jint (*GetScalarArrayLength)(JRIEnv* env, jref array);
    // A buffer of the array's elements; given back with ReleaseScalarArrayElements.
    void* (*GetScalarArrayElements)(JRIEnv* env, jref array);

    jref (*ExceptionOccurred)(JRIEnv* env);
    void (*ExceptionDescribe)(JRIEnv* env);
    void (*ExceptionClear)(JRIEnv* env);

    void (*ReleaseStringUTFChars)(JRIEnv* env, jref string, const char* chars);
    // `mode` is JRIRelease_Commit or JRIRelease_Abort.
    void (*ReleaseScalarArrayElements)(JRIEnv* env, jref array, void* elements, jint mode);
    // References made between the two are released by PopLocalFrame. Push answers false when no
    // frame could be made (none is then to be popped).
    jbool (*PushLocalFrame)(JRIEnv* env);
    void (*PopLocalFrame)(JRIEnv* env);
};

// One per thread, at a stable address.
struct JRIEnv {
    const JRIFunctions* functions;
};

}  // extern "C"
