// The world's codec registry: one codec object per stored encoding, found by the tag of the
// record it reads. The registry knows no codec class: each tier that reads into objects of its own
// registers its codecs (the mesh codecs in scene/mesh/MeshCodecs.h, the sound, motion and vertex
// codecs in the runtime's tiers).
#pragma once

#include "fileformat/List.h"
#include "fileformat/Text.h"

#include <cstdint>

class CTvx_HunkFile;

// The base of every object a codec reads into. It carries nothing: the classes that derive from
// it (the sound, the motion and vertex expression blocks, the movable mesh) name their kind as
// kCodecTargetKind, and a target hands the object back only as the class of its kind.
class SWcodecTargetObject {};

// What a codec reads into, with its kind, so that a codec handed an object of another kind reads
// nothing instead of treating it as its own. The object is kept through the common base and cast
// back only to the class its kind names, so a class with several bases comes back whole.
struct SWcodecTarget {
    enum class Kind : uint8_t { None, Sound, MotionBlock, VertexBlock, MovableMesh };
    Kind kind = Kind::None;
    SWcodecTargetObject* object = nullptr;

    // A target of T's kind (T derives from SWcodecTargetObject); null is a target of that kind
    // with no object.
    template <class T>
    static SWcodecTarget of(T* target) {
        return {.kind = T::kCodecTargetKind, .object = target};
    }
    // The object when this is a target of T's kind, else null.
    template <class T>
    T* as() const {
        return kind == T::kCodecTargetKind ? static_cast<T*>(object) : nullptr;
    }
};

class SWcodec : public SWlistnode {
public:
    // Kinds of codec.
    static constexpr uint8_t kSound = 1;
    static constexpr uint8_t kMotion = 2;
    static constexpr uint8_t kVertex = 3;
    static constexpr uint8_t kMesh = 4;

    SWcodec() = default;
    ~SWcodec() override = default;

    // Reads one record from `file` into the target. The base reads nothing and answers false. The
    // viewer writes no records, so a codec has no writing side.
    virtual bool Load(CTvx_HunkFile* file, SWcodecTarget target);

    const char* getname() const { return name_.get(); }
    void setname(const char* name) { name_ = tvx::copy_text(name); }
    const char* getdescription() const { return description_.get(); }
    void setdescription(const char* d) { description_ = tvx::copy_text(d); }
    uint32_t getid() const { return id_; }
    void setid(uint32_t id) { id_ = id; }
    uint8_t getkind() const { return kind_; }
    void setkind(uint8_t kind) { kind_ = kind; }
    uint8_t getflag() const { return flag_; }
    void setflag(uint8_t flag) { flag_ = flag; }
    bool isdefault() const { return default_ != 0; }
    void setdefault(bool d) { default_ = d ? 1 : 0; }

protected:
    // Sets the identity a codec class registers under: id, kind, name, description, flag, default.
    void describe(const char (&id)[5], uint8_t kind, const char* name, const char* description, uint8_t flag,
                  bool is_default);

private:
    tvx::Text name_;
    tvx::Text description_;
    uint32_t id_ = 0;
    uint8_t kind_ = 0;
    uint8_t flag_ = 1;
    uint8_t default_ = 0;
};

class SWcodecs : public SWlist {
public:
    // Appends; the registry owns its codecs.
    void addcodec(SWcodec* codec) { add(codec); }
    SWcodec* getfirstcodec() const { return static_cast<SWcodec*>(getfirst()); }

    // Hands the record of the looked-ahead `tag` to the first codec with that id and answers
    // true whatever the codec answered (errors surface in the reader's status); false, and
    // nothing consumed, when no codec has that id.
    bool loadfilter(uint32_t tag, CTvx_HunkFile* file, SWcodecTarget target);
    SWcodec* getdefaultcodec(uint8_t kind) const;
    SWcodec* getcodecbyname(uint8_t kind, const char* name) const;
    SWcodec* getcodecbyid(uint32_t id) const;
};
