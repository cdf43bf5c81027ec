// Typed values: the seven kinds of interactive data, their conversions into one another through a
// channel, views of another value and mirrors of an owner's variable.
#pragma once

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Quaternion.h"
#include "fileformat/math/Vector.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <memory>

namespace tvx::interact {

// Kind codes; the same codes name property types and the value kinds of property records.
enum Kind : int32_t {
    kKindString = 1,
    kKindInteger = 2,
    kKindBool = 4,
    kKindFloat = 8,
    kKindVector = 16,
    kKindQuaternion = 32,
    kKindMatrix = 64,
};

constexpr bool is_kind(int32_t k) {
    return k == kKindString || k == kKindInteger || k == kKindBool || k == kKindFloat || k == kKindVector ||
           k == kKindQuaternion || k == kKindMatrix;
}

// Writes the source (kind, storage) into the target (kind, storage) with a channel, as the
// conversion rules say; answers false when refused (the target is then unchanged). The storage of
// each kind: string `Text` as a target and `const char*` as a source (null: no text), integer
// int32_t, bool bool, float float, vector CTvx_Vector, quaternion CTvx_Quaternion, matrix
// CTvx_Matrix. Source and target may be the same storage.
bool convert(int32_t source_kind, const void* source, int32_t target_kind, void* target, int32_t channel);

}  // namespace tvx::interact

class SWvalue {
public:
    using Text = tvx::Text;

    virtual ~SWvalue() = default;
    SWvalue(const SWvalue&) = delete;
    SWvalue& operator=(const SWvalue&) = delete;

    // A value of the kind with its default content; null for a code that is not a kind.
    static std::unique_ptr<SWvalue> Create(int32_t kind);
    // A value of the kind whose first content is `from` read through channel 0; with `view` it
    // stays a view of `from`, which must outlive it. Null for a code that is not a kind.
    static std::unique_ptr<SWvalue> Create(int32_t kind, SWvalue* from, bool view);
    // Writes `source` into `target` with channel 0; false when either is missing.
    static bool Copy(SWvalue* target, SWvalue* source);

    // Writes: the channel picks the component of a composite written from (or, for a value
    // source, read into) a single number. Each answers false when the conversion was refused; a
    // view answers what re-reading the viewed value gives.
    bool setvalue(SWvalue* source, int32_t channel);
    bool setvalue(int32_t v, int32_t channel);
    bool setvalue(bool v, int32_t channel);
    // Null is "no text": a string value then holds no text; every other kind refuses it.
    bool setvalue(const char* v, int32_t channel);
    bool setvalue(float v, int32_t channel);
    bool setvalue(const CTvx_Vector& v, int32_t channel);
    bool setvalue(const CTvx_Quaternion& v, int32_t channel);
    bool setvalue(const CTvx_Matrix& v, int32_t channel);

    // Reads. A text result replaces `v` with a fresh text (made before the old one is released);
    // a string value without text leaves `v` as it is.
    bool getvalue(SWvalue& target, int32_t channel);
    bool getvalue(int32_t& v, int32_t channel);
    bool getvalue(bool& v, int32_t channel);
    bool getvalue(Text& v, int32_t channel);
    bool getvalue(float& v, int32_t channel);
    bool getvalue(CTvx_Vector& v, int32_t channel);
    bool getvalue(CTvx_Quaternion& v, int32_t channel);
    bool getvalue(CTvx_Matrix& v, int32_t channel);

    // Whether a value of this kind may view a value of the given kind.
    bool canreference(int32_t kind) const;

    // Stores the channel; a view then reads its viewed value again through it.
    void SetRefChannel(int32_t channel);
    int32_t GetRefChannel() const { return channel_; }
    int32_t gettype() const { return kind_; }

    // The viewed value, or null.
    SWvalue* getviewed() const { return viewed_; }
    // Stops viewing, keeping the content last read: the viewed value is about to die.
    void unview() { viewed_ = nullptr; }
    // Whether the active storage is an owner's variable.
    bool ismirrored() const { return mirrored_; }
    // The active storage, in the layout `tvx::interact::convert` takes for this kind as a target
    // (a string's is its Text). For comparisons that must not convert.
    const void* storage() const { return active_; }

protected:
    explicit SWvalue(int32_t kind) : kind_(kind) {}
    void bind_storage(void* active, bool mirrored) {
        active_ = active;
        mirrored_ = mirrored;
    }
    void* active() { return active_; }
    // The first content: `from` read through channel 0; with `view` this stays a view of it.
    void adopt(SWvalue* from, bool view);

private:
    // The typed set and get operations over the conversion core. `source_kind` 0 stands for a
    // value source on the forwarding rule of string views.
    // `forwarded`: the write comes from a view of this value.
    bool set_from(int32_t source_kind, const void* source, int32_t channel, bool forwarded = false);
    bool set_from_value(SWvalue* source, int32_t channel, bool forwarded);
    // setvalue of a missing text, passed to the end of a view chain.
    bool set_no_text();
    bool get_into(int32_t target_kind, void* target, int32_t channel);
    // Re-reads the viewed value into this value's storage.
    bool refresh();
    // The channel with which a view forwards a write of the given source kind.
    int32_t forward_channel(int32_t source_kind, int32_t caller_channel) const;

    int32_t kind_;
    SWvalue* viewed_ = nullptr;
    int32_t channel_ = 0;
    void* active_ = nullptr;
    bool mirrored_ = false;
};

// One kind: its own storage, an optional owner's variable, and the constructors every kind has.
template <class T, int32_t K>
class SWkindvalue : public SWvalue {
public:
    SWkindvalue() : SWvalue(K) { bind_storage(&own_, false); }
    explicit SWkindvalue(const T& v) : SWvalue(K), own_(v) { bind_storage(&own_, false); }
    // As SWvalue::Create(kind, from, view).
    SWkindvalue(SWvalue* from, bool view) : SWkindvalue() { adopt(from, view); }

    // Binds the value to the owner's variable (null: back to the own storage). The variable's
    // content is not changed; it must outlive the binding.
    void setmirror(T* variable) {
        mirror_ = variable;
        bind_storage(variable ? variable : &own_, variable != nullptr);
    }
    T* getmirror() const { return mirror_; }

protected:
    T own_{};
    T* mirror_ = nullptr;
};

class SWintegervalue : public SWkindvalue<int32_t, tvx::interact::kKindInteger> {
public:
    using SWkindvalue::SWkindvalue;
};
class SWboolvalue : public SWkindvalue<bool, tvx::interact::kKindBool> {
public:
    using SWkindvalue::SWkindvalue;
};
class SWfloatvalue : public SWkindvalue<float, tvx::interact::kKindFloat> {
public:
    using SWkindvalue::SWkindvalue;
};
class SWvectorvalue : public SWkindvalue<CTvx_Vector, tvx::interact::kKindVector> {
public:
    using SWkindvalue::SWkindvalue;
};
class SWquaternionvalue : public SWkindvalue<CTvx_Quaternion, tvx::interact::kKindQuaternion> {
public:
    using SWkindvalue::SWkindvalue;
};
class SWmatrixvalue : public SWkindvalue<CTvx_Matrix, tvx::interact::kKindMatrix> {
public:
    using SWkindvalue::SWkindvalue;
    // Channel c in 0-15 as 1-based column c mod 4 + 1 and row c div 4 + 1; others column 1, row 1.
    static void Channel2Indexes(int32_t channel, int32_t& column, int32_t& row);
};

// A string value holds a heap text or none; mirrored, the text lives in (and belongs to) the
// owner's Text variable.
class SWstringvalue : public SWkindvalue<tvx::Text, tvx::interact::kKindString> {
public:
    SWstringvalue() = default;
    // Copies the text (no text for null).
    explicit SWstringvalue(const char* text);
    SWstringvalue(SWvalue* from, bool view) : SWkindvalue(from, view) {}

    // Releases the text of the active storage.
    void clean();
    // Replaces the text of the active storage by a copy of `text` (no text for null).
    void copystr(const char* text);
    // The text of the active storage (not a copy), null when there is none.
    const char* text() const;
};
