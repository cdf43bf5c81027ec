// The world's codec registry: one codec object per stored encoding, found by the tag of the
// record it reads. The three mesh codecs that hand their record to the movable mesh's own readers
// live with the mesh (scene/mesh/MeshCodecs.h).
#pragma once

#include "fileformat/List.h"
#include "fileformat/Text.h"

#include <cstdint>

class CTvx_HunkFile;
class CTvx_MotExpBlock;
class CTvx_MovableMesh;
class CTvx_Sound;
class CTvx_VertExpBlock;

// What a codec reads into, with its kind, so that a codec handed an object of another kind reads
// nothing instead of treating it as its own. Each kind keeps its own typed pointer: a sound has
// several bases, so one untyped pointer cast back through the wrong class would be undefined.
struct SWcodecTarget {
    enum class Kind : uint8_t { None, Sound, MotionBlock, VertexBlock, MovableMesh };
    Kind kind = Kind::None;
    CTvx_Sound* sound = nullptr;
    CTvx_MotExpBlock* motion_block = nullptr;
    CTvx_VertExpBlock* vertex_block = nullptr;
    CTvx_MovableMesh* mesh = nullptr;

    static SWcodecTarget for_sound(CTvx_Sound* s) { return {.kind = Kind::Sound, .sound = s}; }
    static SWcodecTarget motion_expression_block(CTvx_MotExpBlock* b) {
        return {.kind = Kind::MotionBlock, .motion_block = b};
    }
    static SWcodecTarget vertex_expression_block(CTvx_VertExpBlock* b) {
        return {.kind = Kind::VertexBlock, .vertex_block = b};
    }
    static SWcodecTarget movable_mesh(CTvx_MovableMesh* m) { return {.kind = Kind::MovableMesh, .mesh = m}; }
    // Each: the object when this is a target of that kind, else null.
    CTvx_Sound* as_sound() const { return kind == Kind::Sound ? sound : nullptr; }
    CTvx_MotExpBlock* as_motion_block() const { return kind == Kind::MotionBlock ? motion_block : nullptr; }
    CTvx_VertExpBlock* as_vertex_block() const { return kind == Kind::VertexBlock ? vertex_block : nullptr; }
    CTvx_MovableMesh* as_movable_mesh() const { return kind == Kind::MovableMesh ? mesh : nullptr; }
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

    // Reads one record from `file` into the target. The base reads nothing and answers false.
    virtual bool Load(CTvx_HunkFile* file, SWcodecTarget target, void* extra);
    // The viewer writes no records: the base answers false, every codec class true.
    virtual bool Save(CTvx_HunkFile* file, SWcodecTarget target, void* extra);
    virtual bool iscompatible(void*) { return true; }
    virtual void getincompatibilityreason(void*, char** reason) {
        if (reason) *reason = nullptr;
    }

    const char* getname() const { return name_.get(); }
    void setname(const char* name) { name_ = tvx::interact::copy_text(name); }
    const char* getdescription() const { return description_.get(); }
    void setdescription(const char* d) { description_ = tvx::interact::copy_text(d); }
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
    tvx::interact::Text name_;
    tvx::interact::Text description_;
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
    bool loadfilter(uint32_t tag, CTvx_HunkFile* file, SWcodecTarget target, void* extra);
    bool savefilter(uint8_t, CTvx_HunkFile*, SWcodecTarget, void*) { return false; }
    SWcodec* getdefaultcodec(uint8_t kind) const;
    SWcodec* getcodecbyname(uint8_t kind, const char* name) const;
    SWcodec* getcodecbyid(uint32_t id) const;

    // Appends the three mesh codecs in their registration order (the last three of the world's
    // table), for hosts that read meshes without a whole world. Defined with the mesh codecs.
    void addmeshcodecs();
};
