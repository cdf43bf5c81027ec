// The function table of the runtime interface over JNI. Every entry works with the calling
// thread's JNI environment, whatever environment it is handed, refuses a reference that is not
// valid on that thread, and does nothing while a Java exception is pending.
#include "platform/jvm/Internal.h"
#include "platform/jvm/Limits.h"
#include "platform/jvm/Runtime.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

using namespace tvx::jvm;
using namespace tvx::jvm::detail;

// A member identity: class name, member name and signature. It is resolved against the run-time
// class of each receiver, because the same class name stands for a different class in each
// instance's class space.
struct JRIMember {
    // Chooses the kind: a field leaves `params` empty and fills Resolved::field, a method fills
    // Resolved::method.
    bool field = false;
    std::string class_name, name, signature;
    char type = 0;             // field type, or the method's result type
    std::vector<char> params;  // each parameter's type letter; 'L' for every reference type

    // What the member is on one run-time class. The global reference keeps the class loaded, and
    // the IDs stay valid only as long as it is.
    struct Resolved {
        jclass cls = nullptr;  // global
        jmethodID method = nullptr;
        jfieldID field = nullptr;
        // Left empty when no parameter is a reference, so test for empty before indexing.
        std::vector<jclass> param_classes;  // global; null for scalar parameters
    };
    // Guards `cache` alone. The other members are set before the identity is published in
    // g_members and don't change afterwards.
    std::mutex lock;
    std::vector<Resolved> cache;
};

namespace {

// ---- small helpers ----------------------------------------------------------------------------

// A JNI local reference freed at the end of the scope.
struct Local {
    JNIEnv* env;
    jobject object;
    Local(JNIEnv* e, jobject o) : env(e), object(o) {}
    ~Local() {
        // DeleteLocalRef is one of the JNI calls allowed with an exception pending, so a Local may
        // go out of scope on error paths.
        if (object) env->DeleteLocalRef(object);
    }
    // A copy would free the same reference twice.
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
};

// The calling thread's state, or null when the runtime is not there or an exception is pending.
ThreadState* enter() {
    ThreadState* t = thread_state();
    // Most JNI functions must not be called with an exception pending. The entries that inspect or
    // clear one use thread_state() directly instead.
    if (!t || t->jni->ExceptionCheck()) return nullptr;
    return t;
}

// A name handed in: terminated within the cap, not empty, modified UTF-8.
bool valid_name(const char* name) {
    if (!name) return false;
    // Reads at most one byte past the cap, so an unterminated name isn't followed further. A count
    // of cap + 1 means too long.
    const size_t n = strnlen(name, size_t(kMaxNameBytes) + 1);
    return n > 0 && n <= size_t(kMaxNameBytes) && valid_modified_utf8(name, n);
}

// One type of a signature at `i`: its letter ('L' for classes and arrays), or 0 when malformed.
char parse_type(const std::string& s, size_t& i, bool allow_void) {
    if (i >= s.size()) return 0;
    // Brackets are counted, then the element type is parsed as usual: "[[I" moves `i` by three and
    // answers 'L', while a plain "I" answers 'I'.
    size_t dims = 0;
    while (i < s.size() && s[i] == '[') {
        ++i;
        // 255 is the JVM's limit on array dimensions.
        if (++dims > 255) return 0;
    }
    if (i >= s.size()) return 0;
    const char c = s[i++];
    switch (c) {
    case 'Z': case 'B': case 'C': case 'S': case 'I': case 'J': case 'F': case 'D':
        return dims ? 'L' : c;
    case 'V':
        // Void is a result type only, and there are no arrays of it.
        return dims || !allow_void ? 0 : 'V';
    case 'L': {
        const size_t end = s.find(';', i);
        // Refuses a class name without its semicolon, and the empty one in "L;".
        if (end == std::string::npos || end == i) return 0;
        for (size_t k = i; k < end; ++k)
            if (s[k] == '.' || s[k] == '[') return 0;
        i = end + 1;
        return 'L';
    }
    default:
        return 0;
    }
}

// Fills `type` and `params`: "(I[BLjava/lang/String;)V" gives the parameters I, L, L and the
// result V. The whole text must be used up, so "(I)VV" is refused. On failure `params` may be
// partly filled, and get_member then drops the member.
bool parse_signature(JRIMember& m) {
    const std::string& s = m.signature;
    size_t i = 0;
    if (m.field) {
        m.type = parse_type(s, i, false);
        return m.type != 0 && i == s.size();
    }
    if (s.empty() || s[0] != '(') return false;
    i = 1;
    while (i < s.size() && s[i] != ')') {
        const char p = parse_type(s, i, false);
        // call() relies on this bound for its fixed array of values.
        if (!p || m.params.size() >= size_t(kMaxParameters)) return false;
        m.params.push_back(p);
    }
    // The loop also ends when the text runs out before the closing bracket.
    if (i >= s.size()) return false;
    ++i;
    m.type = parse_type(s, i, true);
    return m.type != 0 && i == s.size();
}

// Guards both tables below. Keep calls that may run Java code outside it, since that code may come
// back through get_member.
std::mutex g_intern_lock;
// The flag in the key keeps a field and a method of the same name apart. Nothing here erases an
// entry, so a member pointer that was handed out stays valid.
std::map<std::tuple<bool, std::string, std::string, std::string>, std::unique_ptr<JRIMember>> g_members;
std::set<std::string> g_class_names;

// The answer points into the set, whose elements don't move when others are added. When the set is
// full, names already in it are still answered and new ones get null.
const std::string* intern_class_name(const std::string& name) {
    const std::lock_guard<std::mutex> guard(g_intern_lock);
    if (g_class_names.size() >= kMaxMembers && !g_class_names.count(name)) return nullptr;
    return &*g_class_names.insert(name).first;
}

// The browser's own classes: never known by name only.
bool browser_side(const char* name) {
    // Such a name, once the system loader has failed on it, ends in ClassNotFoundException instead
    // of a reference by name.
    static const char* const kNames[] = {
        "com/tarvex/TarvexMain", "com/tarvex/NNTarvexMain", "com/tarvex/NNTarvexClassLoader",
        "com/tarvex/world/PropertyFormatException", "com/tarvex/world/ReadOnlyException", "com/tarvex/NNFontTool",
    };
    for (const char* n : kNames)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

// "a/b/C" of a class object; empty (with an exception pending) on failure.
std::string class_name_of(JNIEnv* env, jobject cls) {
    Local text(env, env->CallObjectMethod(cls, g_process.class_get_name));
    if (env->ExceptionCheck() || !text.object) return {};
    const char* chars = env->GetStringUTFChars(static_cast<jstring>(text.object), nullptr);
    if (!chars) return {};
    std::string name(chars);
    env->ReleaseStringUTFChars(static_cast<jstring>(text.object), chars);
    // Class.getName answers dots, also inside array names: "[Ljava.lang.String;" becomes
    // "[Ljava/lang/String;".
    for (char& c : name)
        if (c == '.') c = '/';
    return name;
}

// ---- members ----------------------------------------------------------------------------------

const JRIMember* get_member(JRIEnv*, jref clazz, const char* name, const char* signature, bool field) {
    // Makes or finds the identity for a class reference. With a class object the member is checked
    // at once, while a class known by name is checked only when a receiver turns up. Equal class
    // name, member name, signature and kind give the same pointer, even for classes of different
    // class spaces.
    ThreadState* t = enter();
    if (!t) return nullptr;
    JNIEnv* env = t->jni;
    const char* error = field ? "java/lang/NoSuchFieldError" : "java/lang/NoSuchMethodError";
    Ref ref;
    if (!find_ref(env, t, clazz, ref)) return nullptr;
    Local held(env, ref.object);
    // A reference by name carries no object and has nothing to check here.
    if (ref.object && !env->IsInstanceOf(ref.object, g_process.class_class)) {
        throw_java(env, "java/lang/IllegalArgumentException", "not a class");
        return nullptr;
    }
    // The '<' test keeps out constructors and class initialisers, which GetMethodID could
    // otherwise find.
    if (!valid_name(name) || !valid_name(signature) || name[0] == '<') {
        // The name goes into the message only when it is well formed.
        throw_java(env, error, name && valid_name(name) ? name : "malformed name");
        return nullptr;
    }
    auto m = std::make_unique<JRIMember>();
    m->field = field;
    m->name = name;
    m->signature = signature;
    if (!parse_signature(*m)) {
        throw_java(env, error, name);
        return nullptr;
    }
    if (ref.object) {
        // A class the runtime has: the member must exist now.
        auto cls = static_cast<jclass>(ref.object);
        // These lookups find instance members, so a static one is refused. They may also
        // initialise the class, which runs Java code, so they come before g_intern_lock is taken.
        const bool found = field ? env->GetFieldID(cls, name, signature) != nullptr
                                 : env->GetMethodID(cls, name, signature) != nullptr;
        if (!found) return nullptr;  // NoSuchFieldError or NoSuchMethodError pending
        m->class_name = class_name_of(env, ref.object);
        if (env->ExceptionCheck()) return nullptr;
    } else {
        m->class_name = *ref.class_name;
    }
    const std::lock_guard<std::mutex> guard(g_intern_lock);
    auto key = std::make_tuple(field, m->class_name, m->name, m->signature);
    auto it = g_members.find(key);
    // The identity exists already: it is handed out again and the new one is freed on return.
    if (it != g_members.end()) return it->second.get();
    if (g_members.size() >= kMaxMembers) {
        throw_java(env, "java/lang/OutOfMemoryError", "too many member identities");
        return nullptr;
    }
    // A C++ exception must not escape through the function table into the caller, so it becomes a
    // Java error.
    try {
        return g_members.emplace(std::move(key), std::move(m)).first->second.get();
    } catch (const std::bad_alloc&) {
        throw_java(env, "java/lang/OutOfMemoryError", "member identity");
        return nullptr;
    }
}

void free_resolved(JNIEnv* env, JRIMember::Resolved& r) {
    if (r.cls) env->DeleteGlobalRef(r.cls);
    for (jclass c : r.param_classes)
        if (c) env->DeleteGlobalRef(c);
}

// The member on the receiver's run-time class, from the cache or looked up now. `owned` tells
// the caller to free the answer (the cache was full). False with an exception pending.
bool resolve_member(JNIEnv* env, JRIMember* m, jobject receiver, JRIMember::Resolved& out, bool& owned) {
    Local cls(env, env->GetObjectClass(receiver));
    {
        const std::lock_guard<std::mutex> guard(m->lock);
        // Classes are compared by identity, as two class spaces may define the same name. The
        // copied handles stay usable after the lock is released, because cache entries are never
        // removed.
        for (const JRIMember::Resolved& r : m->cache)
            if (env->IsSameObject(r.cls, cls.object)) {
                out = r;
                owned = false;
                return true;
            }
    }
    // Looked up without the lock: the lookup may initialise the class, which runs Java code.
    JRIMember::Resolved r;
    auto c = static_cast<jclass>(cls.object);
    if (m->field) {
        r.field = env->GetFieldID(c, m->name.c_str(), m->signature.c_str());
        if (!r.field) return false;
    } else {
        r.method = env->GetMethodID(c, m->name.c_str(), m->signature.c_str());
        if (!r.method) return false;
        bool has_objects = false;
        // A method with scalar parameters only has nothing to check and skips the reflection
        // below.
        for (char p : m->params) has_objects |= p == 'L';
        if (has_objects) {
            // Reflection gives the parameter classes as the receiver's own class sees them,
            // whereas a lookup by name could find the same name in another class space.
            Local reflected(env, env->ToReflectedMethod(c, r.method, JNI_FALSE));
            if (env->ExceptionCheck() || !reflected.object) return false;
            Local types(env, env->CallObjectMethod(reflected.object, g_process.method_parameter_types));
            if (env->ExceptionCheck() || !types.object) return false;
            const jsize n = env->GetArrayLength(static_cast<jobjectArray>(types.object));
            if (size_t(n) != m->params.size()) {
                throw_java(env, "java/lang/NoSuchMethodError", m->name.c_str());
                return false;
            }
            r.param_classes.assign(m->params.size(), nullptr);
            for (jsize i = 0; i < n; ++i) {
                // The slots match the signature's order: for "(ILa/B;)V" slot 0 stays null and
                // slot 1 holds a/B.
                if (m->params[size_t(i)] != 'L') continue;
                Local type(env, env->GetObjectArrayElement(static_cast<jobjectArray>(types.object), i));
                if (env->ExceptionCheck()) return false;
                // Made global because the cache outlives this call and serves other threads, where
                // a local reference would be invalid.
                r.param_classes[size_t(i)] = static_cast<jclass>(env->NewGlobalRef(type.object));
            }
        }
    }
    r.cls = static_cast<jclass>(env->NewGlobalRef(cls.object));
    const std::lock_guard<std::mutex> guard(m->lock);
    // Two threads that both missed may each add an entry for the class; the search takes the
    // first. Once the cache is full, the caller gets the references to free after its use.
    if (m->cache.size() < kMaxClassesPerMember) {
        m->cache.push_back(r);
        owned = false;
    } else {
        owned = true;
    }
    out = r;
    return true;
}

// Holds a resolved member for one use. Cached handles belong to the member and are left alone,
// while those made with the cache full are freed here, so this must live until the JNI call is
// done.
struct ResolvedUse {
    JNIEnv* env;
    JRIMember::Resolved r;
    bool owned = false;
    ~ResolvedUse() {
        if (owned) free_resolved(env, r);
    }
};

// The receiver and the member for a use of `kind` ('V', 'Z', 'F' results of methods; field
// types with field = true). Null receiver object with an exception pending on failure.
jobject prepare(ThreadState* t, jref obj, const JRIMember* member, bool field, const char* types, ResolvedUse& use) {
    JNIEnv* env = t->jni;
    const char* error = field ? "java/lang/NoSuchFieldError" : "java/lang/NoSuchMethodError";
    if (!member) {
        throw_java(env, "java/lang/NullPointerException", "no member");
        return nullptr;
    }
    // An entry accepts just the type letters it can handle: an int field given to the float getter
    // raises NoSuchFieldError. strchr would also match a type of 0, but parse_signature lets none
    // through.
    if (member->field != field || !std::strchr(types, member->type)) {
        throw_java(env, error, member->name.c_str());
        return nullptr;
    }
    jobject receiver = resolve_object(env, t, obj);
    if (!receiver) return nullptr;
    if (!resolve_member(env, const_cast<JRIMember*>(member), receiver, use.r, use.owned)) {
        // On success the local reference passes to the caller, which wraps it in a Local.
        env->DeleteLocalRef(receiver);
        return nullptr;
    }
    return receiver;
}

// Calls a method: converts the arguments by the signature, checking each reference against
// the parameter's class, then hands them to `invoke`.
template <typename R, typename Invoke>
R call(jref obj, JRIMethodID method, const JRIValue* args, const char* result_types, Invoke invoke) {
    // Failures before the invocation return a zero R, so the caller has to look for an exception
    // to tell them from a real zero.
    ThreadState* t = enter();
    if (!t) return R{};
    JNIEnv* env = t->jni;
    ResolvedUse use{env, {}};
    Local receiver(env, prepare(t, obj, method, false, result_types, use));
    if (!receiver.object) return R{};
    const size_t n = method->params.size();
    // A method without parameters may be called with null args.
    if (n > 0 && !args) {
        throw_java(env, "java/lang/NullPointerException", "no arguments");
        return R{};
    }
    jvalue values[kMaxParameters + 1];
    // Keeps the argument references alive until `invoke` has returned. The pointers are needed
    // because a Local can be neither copied nor moved.
    std::vector<std::unique_ptr<Local>> held;
    for (size_t i = 0; i < n; ++i) {
        jvalue& v = values[i];
        switch (method->params[i]) {
        case 'Z': v.z = args[i].z ? JNI_TRUE : JNI_FALSE; break;
        case 'B': v.b = args[i].b; break;
        // A char travels in the short slot: -1 there becomes 0xFFFF.
        case 'C': v.c = jchar(uint16_t(args[i].s)); break;
        case 'S': v.s = args[i].s; break;
        case 'I': v.i = args[i].i; break;
        // A long is taken from the same `i` slot as an int and widened.
        case 'J': v.j = args[i].i; break;
        case 'F': v.f = args[i].f; break;
        case 'D': v.d = args[i].d; break;
        default: {
            v.l = nullptr;
            // A zero reference is passed as Java null, which fits any parameter class.
            if (args[i].l == 0) break;
            jobject o = resolve_object(env, t, args[i].l);
            if (!o) return R{};
            held.push_back(std::make_unique<Local>(env, o));
            const jclass want = use.r.param_classes.empty() ? nullptr : use.r.param_classes[i];
            // JNI doesn't check argument classes itself, and an object of the wrong one could
            // corrupt the virtual machine.
            if (want && !env->IsInstanceOf(o, want)) {
                throw_java(env, "java/lang/IllegalArgumentException", "argument of the wrong class");
                return R{};
            }
            v.l = o;
        }
        }
    }
    // An exception thrown by the method stays pending for the caller to find, and the value
    // returned then means nothing.
    return invoke(env, receiver.object, use.r.method, values);
}

// ---- entries ----------------------------------------------------------------------------------

jref JNICALL find_class(JRIEnv*, const char* name) {
    ThreadState* t = enter();
    if (!t) return 0;
    JNIEnv* env = t->jni;
    if (!valid_name(name)) {
        throw_java(env, "java/lang/ClassNotFoundException", "malformed class name");
        return 0;
    }
    std::string dotted(name);
    // Names come with slashes and loadClass wants dots: "java/lang/String" is asked for as
    // "java.lang.String". A name that already has dots is refused.
    bool plain = true;
    for (char& c : dotted) {
        if (c == '.') plain = false;
        if (c == '/') c = '.';
    }
    if (plain) {
        Local text(env, env->NewStringUTF(dotted.c_str()));
        if (env->ExceptionCheck() || !text.object) return 0;
        Local cls(env, env->CallObjectMethod(g_process.system_loader, g_process.load_class, text.object));
        if (!env->ExceptionCheck() && cls.object) return issue(env, t, cls.object, nullptr, false);
        // The loader's exception is dropped, since a name of the plug-in's own package may still
        // be answered below and the other names get a fresh exception.
        env->ExceptionClear();
        // 11 is the length of the prefix, final slash included.
        if (std::strncmp(name, "com/tarvex/", 11) == 0 && !browser_side(name)) {
            // A class of an instance's class space: known by name until a receiver names it.
            const std::string* interned = intern_class_name(name);
            // With the name table full this falls through to ClassNotFoundException.
            if (interned) return issue(env, t, nullptr, interned, false);
        }
    }
    throw_java(env, "java/lang/ClassNotFoundException", name);
    return 0;
}

jref JNICALL new_global_ref(JRIEnv*, jref ref) {
    ThreadState* t = enter();
    if (!t) return 0;
    Ref r;
    if (!find_ref(t->jni, t, ref, r)) return 0;
    Local held(t->jni, r.object);
    // A class known by name stays so: the new reference has no object and shares the interned
    // name.
    return issue(t->jni, t, r.object, r.class_name, true);
}

void JNICALL dispose_global_ref(JRIEnv*, jref ref) {
    ThreadState* t = enter();
    if (!t) return;
    JNIEnv* env = t->jni;
    Ref* entry = nullptr;
    {
        // Lookup and release happen under one exclusive lock, so of two threads disposing of the
        // same reference one finds it gone.
        const std::unique_lock<std::shared_mutex> guard(g_process.refs_lock);
        entry = static_cast<Ref*>(g_process.refs.lookup(ref, kRefKind));
        // No owning thread marks a global reference. A local one is left in the table and reported
        // as an error.
        if (entry && entry->thread == nullptr) {
            g_process.refs.release(ref);
            if (entry->object) env->DeleteGlobalRef(entry->object);
        } else {
            entry = nullptr;
        }
    }
    // Raised once refs_lock is released, since creating an exception runs Java code.
    if (!entry) {
        throw_java(env, ref ? "java/lang/IllegalArgumentException" : "java/lang/NullPointerException",
                   "not a global reference");
        return;
    }
    delete entry;
}

JRIMethodID JNICALL get_method_id(JRIEnv* e, jref clazz, const char* name, const char* signature) {
    return get_member(e, clazz, name, signature, false);
}

JRIFieldID JNICALL get_field_id(JRIEnv* e, jref clazz, const char* name, const char* signature) {
    return get_member(e, clazz, name, signature, true);
}

void JNICALL call_void(JRIEnv*, jref obj, JRIMethodID m, const JRIValue* args) {
    // Instantiated with int so that the void call can share the template; the 0 is dropped.
    call<int>(obj, m, args, "V", [](JNIEnv* env, jobject o, jmethodID id, const jvalue* v) {
        env->CallVoidMethodA(o, id, v);
        return 0;
    });
}

jbool JNICALL call_boolean(JRIEnv*, jref obj, JRIMethodID m, const JRIValue* args) {
    return call<jbool>(obj, m, args, "Z", [](JNIEnv* env, jobject o, jmethodID id, const jvalue* v) {
        return jbool(env->CallBooleanMethodA(o, id, v) ? 1 : 0);
    });
}

jfloat JNICALL call_float(JRIEnv*, jref obj, JRIMethodID m, const JRIValue* args) {
    return call<jfloat>(obj, m, args, "F", [](JNIEnv* env, jobject o, jmethodID id, const jvalue* v) {
        return env->CallFloatMethodA(o, id, v);
    });
}

// Runs `access` on the receiver and the resolved field.
template <typename R, typename Access>
R field(jref obj, JRIFieldID f, const char* types, Access access) {
    // The field counterpart of call(): same checks on thread, member and receiver, and a zero R on
    // failure.
    ThreadState* t = enter();
    if (!t) return R{};
    ResolvedUse use{t->jni, {}};
    Local receiver(t->jni, prepare(t, obj, f, true, types, use));
    if (!receiver.object) return R{};
    return access(t, receiver.object, use.r.field);
}

jfloat JNICALL get_field_float(JRIEnv*, jref obj, JRIFieldID f) {
    return field<jfloat>(obj, f, "F", [](ThreadState* t, jobject o, jfieldID id) { return t->jni->GetFloatField(o, id); });
}

jint JNICALL get_field_int(JRIEnv*, jref obj, JRIFieldID f) {
    return field<jint>(obj, f, "I", [](ThreadState* t, jobject o, jfieldID id) { return t->jni->GetIntField(o, id); });
}

jref JNICALL get_field_object(JRIEnv*, jref obj, JRIFieldID f) {
    return field<jref>(obj, f, "L", [](ThreadState* t, jobject o, jfieldID id) -> jref {
        Local value(t->jni, t->jni->GetObjectField(o, id));
        // A null field answers 0 with nothing pending, while a failure answers 0 with an
        // exception.
        return value.object ? issue(t->jni, t, value.object, nullptr, false) : 0;
    });
}

void JNICALL set_field_int(JRIEnv*, jref obj, JRIFieldID f, jint value) {
    field<int>(obj, f, "I", [value](ThreadState* t, jobject o, jfieldID id) {
        t->jni->SetIntField(o, id, value);
        return 0;
    });
}

void JNICALL set_field_short(JRIEnv*, jref obj, JRIFieldID f, jshort value) {
    // Type letters must match exactly: an int field is refused here, and a short field by
    // set_field_int.
    field<int>(obj, f, "S", [value](ThreadState* t, jobject o, jfieldID id) {
        t->jni->SetShortField(o, id, value);
        return 0;
    });
}

jref JNICALL new_string_utf(JRIEnv*, const char* bytes, jint length) {
    ThreadState* t = enter();
    if (!t) return 0;
    JNIEnv* env = t->jni;
    // The length is checked before the bytes are touched.
    if (length < 0 || length > kMaxStringBytes) {
        throw_java(env, "java/lang/IllegalArgumentException", "string length");
        return 0;
    }
    if (!bytes && length > 0) {
        throw_java(env, "java/lang/NullPointerException", "no bytes");
        return 0;
    }
    if (length > 0 && !valid_modified_utf8(bytes, size_t(length))) {
        throw_java(env, "java/lang/IllegalArgumentException", "malformed modified UTF-8");
        return 0;
    }
    // NewStringUTF reads up to a terminator, which the caller's bytes need not have, so they are
    // copied. Modified UTF-8 writes U+0000 as C0 80, so well-formed text has no zero byte to cut
    // it short.
    std::string text;
    try {
        text.assign(bytes ? bytes : "", size_t(length));
    } catch (const std::bad_alloc&) {
        throw_java(env, "java/lang/OutOfMemoryError", "string");
        return 0;
    }
    Local s(env, env->NewStringUTF(text.c_str()));
    return !env->ExceptionCheck() && s.object ? issue(env, t, s.object, nullptr, false) : 0;
}

// Buffers handed out for strings and arrays, by address: only these are ever freed.
struct Buffer {
    // Also decides which release function accepts the buffer.
    char type;  // 'S' string, 'I' or 'B' array
    // Bytes without the terminator for a string, elements for an array.
    jsize length;
};
std::mutex g_buffers_lock;
// Shared by the threads, so a buffer may be released on another thread than the one that got it.
std::unordered_map<const void*, Buffer> g_buffers;

void* keep_buffer(JNIEnv* env, size_t bytes, Buffer info) {
    // malloc(0) may answer null, which would look like a lack of memory, so an empty array still
    // gets a byte and an address to release.
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) {
        throw_java(env, "java/lang/OutOfMemoryError", "buffer");
        return nullptr;
    }
    try {
        const std::lock_guard<std::mutex> guard(g_buffers_lock);
        g_buffers.emplace(p, info);
    } catch (const std::bad_alloc&) {
        // Without an entry in the register the buffer could never be released.
        std::free(p);
        throw_java(env, "java/lang/OutOfMemoryError", "buffer");
        return nullptr;
    }
    return p;
}

// Takes a buffer out of the register; false for one that was not handed out (never freed then).
bool take_buffer(const void* p, char type_class, Buffer& info) {
    const std::lock_guard<std::mutex> guard(g_buffers_lock);
    auto it = g_buffers.find(p);
    // Strings and arrays don't mix: 'A' matches both 'I' and 'B' buffers but no string. A mismatch
    // leaves the buffer registered, and a second release of the same address finds nothing.
    if (it == g_buffers.end() || (type_class == 'S') != (it->second.type == 'S')) return false;
    info = it->second;
    // Erased before the caller frees the memory, because malloc may hand out the same address at
    // once and emplace would keep the old entry.
    g_buffers.erase(it);
    return true;
}

const char* JNICALL get_string_utf_chars(JRIEnv*, jref string) {
    ThreadState* t = enter();
    if (!t) return nullptr;
    JNIEnv* env = t->jni;
    Local s(env, resolve_object(env, t, string));
    if (!s.object) return nullptr;
    if (!env->IsInstanceOf(s.object, g_process.string_class)) {
        throw_java(env, "java/lang/IllegalArgumentException", "not a string");
        return nullptr;
    }
    auto js = static_cast<jstring>(s.object);
    // Counts modified UTF-8 bytes, not characters: "é" gives 2, and the buffer takes 3 with its
    // terminator.
    const jsize length = env->GetStringUTFLength(js);
    const char* chars = env->GetStringUTFChars(js, nullptr);
    if (env->ExceptionCheck() || !chars) return nullptr;
    auto* copy = static_cast<char*>(keep_buffer(env, size_t(length) + 1, Buffer{'S', length}));
    if (copy) {
        std::memcpy(copy, chars, size_t(length));
        copy[length] = '\0';
    }
    // Runs whether or not the copy was made.
    env->ReleaseStringUTFChars(js, chars);
    return copy;
}

// The array's element letter, or 0 with an exception pending for anything but int[] and byte[].
char scalar_array_type(JNIEnv* env, jobject array) {
    if (env->IsInstanceOf(array, g_process.int_array_class)) return 'I';
    if (env->IsInstanceOf(array, g_process.byte_array_class)) return 'B';
    throw_java(env, "java/lang/IllegalArgumentException", "not an int or byte array");
    return 0;
}

jref JNICALL new_scalar_array(JRIEnv*, jint length, const char* signature, const void* initial) {
    ThreadState* t = enter();
    if (!t) return 0;
    JNIEnv* env = t->jni;
    // Compares the whole text, so "[I" is refused as well.
    if (!signature || (std::strcmp(signature, "I") != 0 && std::strcmp(signature, "B") != 0)) {
        throw_java(env, "java/lang/IllegalArgumentException", "element signature");
        return 0;
    }
    if (length < 0) {
        throw_java(env, "java/lang/NegativeArraySizeException", "negative length");
        return 0;
    }
    jobject array;
    if (signature[0] == 'I') {
        array = env->NewIntArray(length);
        // A failed allocation leaves its own error pending, and 0 is returned with it.
        if (env->ExceptionCheck()) array = nullptr;
        // `initial` has to hold `length` elements, so 12 bytes for three ints. When null, the
        // array keeps its zeros.
        if (array && initial) env->SetIntArrayRegion(static_cast<jintArray>(array), 0, length, static_cast<const jint*>(initial));
    } else {
        array = env->NewByteArray(length);
        if (env->ExceptionCheck()) array = nullptr;
        if (array && initial)
            env->SetByteArrayRegion(static_cast<jbyteArray>(array), 0, length, static_cast<const jbyte*>(initial));
    }
    Local held(env, array);
    return array && !env->ExceptionCheck() ? issue(env, t, array, nullptr, false) : 0;
}

jint JNICALL get_scalar_array_length(JRIEnv*, jref array) {
    ThreadState* t = enter();
    if (!t) return 0;
    Local a(t->jni, resolve_object(t->jni, t, array));
    // 0 stands for a failure and for an empty array alike; the pending exception tells them apart.
    if (!a.object || !scalar_array_type(t->jni, a.object)) return 0;
    return t->jni->GetArrayLength(static_cast<jarray>(a.object));
}

void* JNICALL get_scalar_array_elements(JRIEnv*, jref array) {
    ThreadState* t = enter();
    if (!t) return nullptr;
    JNIEnv* env = t->jni;
    Local a(env, resolve_object(env, t, array));
    if (!a.object) return nullptr;
    const char type = scalar_array_type(env, a.object);
    if (!type) return nullptr;
    const jsize length = env->GetArrayLength(static_cast<jarray>(a.object));
    const size_t size = type == 'I' ? sizeof(jint) : sizeof(jbyte);
    // The caller gets a copy, so changes reach the array only through a release with
    // JRIRelease_Commit. Three ints take 12 bytes.
    void* buffer = keep_buffer(env, size_t(length) * size, Buffer{type, length});
    if (!buffer) return nullptr;
    if (type == 'I')
        env->GetIntArrayRegion(static_cast<jintArray>(a.object), 0, length, static_cast<jint*>(buffer));
    else
        env->GetByteArrayRegion(static_cast<jbyteArray>(a.object), 0, length, static_cast<jbyte*>(buffer));
    return buffer;
}

void JNICALL release_string_utf_chars(JRIEnv*, jref, const char* chars) {
    Buffer info;
    // Doesn't need the thread's state, so it also works with an exception pending. An unknown
    // address is ignored.
    if (chars && take_buffer(chars, 'S', info)) std::free(const_cast<char*>(chars));
}

void JNICALL release_scalar_array_elements(JRIEnv*, jref array, void* elements, jint mode) {
    Buffer info;
    if (!elements || !take_buffer(elements, 'A', info)) return;
    // Written back only when asked and nothing is pending: the buffer is freed in any case.
    ThreadState* t = mode == JRIRelease_Commit ? enter() : nullptr;
    if (t) {
        JNIEnv* env = t->jni;
        Local a(env, resolve_object(env, t, array));
        if (a.object && scalar_array_type(env, a.object) == info.type) {
            // The array handed in may be another one of the same type, so the shorter length wins:
            // 8 elements kept and an array of 5 write 5.
            const jsize length = std::min(info.length, env->GetArrayLength(static_cast<jarray>(a.object)));
            if (info.type == 'I')
                env->SetIntArrayRegion(static_cast<jintArray>(a.object), 0, length, static_cast<const jint*>(elements));
            else
                env->SetByteArrayRegion(static_cast<jbyteArray>(a.object), 0, length, static_cast<const jbyte*>(elements));
        } else if (a.object) {
            // scalar_array_type may have raised its own error, which is replaced so that either
            // mismatch reads the same. When the reference itself didn't resolve, that error stays.
            env->ExceptionClear();
            throw_java(env, "java/lang/IllegalArgumentException", "elements of another array");
        }
    }
    std::free(elements);
}

jref JNICALL exception_occurred(JRIEnv*) {
    // Not enter(), which would refuse in the very case this is for.
    ThreadState* t = thread_state();
    if (!t) return 0;
    JNIEnv* env = t->jni;
    Local thrown(env, env->ExceptionOccurred());
    if (!thrown.object) return 0;
    // A reference is made with nothing pending, then the exception is raised again.
    env->ExceptionClear();
    const jref r = issue(env, t, thrown.object, nullptr, false);
    if (env->ExceptionCheck()) return 0;  // the table is full: that error is pending instead
    env->Throw(static_cast<jthrowable>(thrown.object));
    return r;
}

void JNICALL exception_describe(JRIEnv*) {
    ThreadState* t = thread_state();
    if (!t) return;
    JNIEnv* env = t->jni;
    Local thrown(env, env->ExceptionOccurred());
    if (!thrown.object) return;
    // Describing clears it in JNI; it stays pending here until ExceptionClear.
    env->ExceptionDescribe();
    // Raised again because callers expect describing to leave the exception pending.
    env->Throw(static_cast<jthrowable>(thrown.object));
}

void JNICALL exception_clear(JRIEnv*) {
    if (ThreadState* t = thread_state()) t->jni->ExceptionClear();
}

jbool JNICALL push_local_frame(JRIEnv*) {
    ThreadState* t = enter();
    // At the cap or with an exception pending the answer is 0, and a trampoline then returns
    // without calling its stub.
    if (!t || t->frames.size() >= kMaxLocalFrames) return 0;
    try {
        t->frames.emplace_back();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

void JNICALL pop_local_frame(JRIEnv*) {
    // Works with an exception pending too, so a frame is popped even after a stub that raised one.
    ThreadState* t = thread_state();
    if (!t || t->frames.size() <= 1) return;  // the base frame stays
    // The references have to go before the frame that lists them.
    release_locals(t->jni, t->frames.back());
    t->frames.pop_back();
}

}  // namespace

namespace tvx::jvm::detail {

// Filled by position, so the order must follow the members of JRIFunctions. Entries of the same
// type, such as exception_describe, exception_clear and pop_local_frame, could be swapped without
// a compile error.
const JRIFunctions g_functions = {
    find_class,
    new_global_ref,
    dispose_global_ref,
    get_method_id,
    get_field_id,
    call_void,
    call_boolean,
    call_float,
    get_field_float,
    get_field_int,
    get_field_object,
    set_field_int,
    set_field_short,
    new_string_utf,
    get_string_utf_chars,
    new_scalar_array,
    get_scalar_array_length,
    get_scalar_array_elements,
    exception_occurred,
    exception_describe,
    exception_clear,
    release_string_utf_chars,
    release_scalar_array_elements,
    push_local_frame,
    pop_local_frame,
};

}  // namespace tvx::jvm::detail
