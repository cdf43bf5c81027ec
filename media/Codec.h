// The world's codec registry: one codec object per stored encoding, found by the tag of the
// record it reads, and the three mesh codecs that hand their record to the movable mesh's own
// readers.
#pragma once

#include "interact/List.h"
#include "interact/Text.h"

#include <cstdint>

class CTvx_HunkFile;
class CTvx_MovableMesh;

// What a codec reads into, with its kind, so that a codec handed an object of another kind reads
// nothing instead of treating it as its own.
struct SWcodecTarget {
    enum class Kind : uint8_t { None, MovableMesh };
    Kind kind = Kind::None;
    CTvx_MovableMesh* mesh = nullptr;

    static SWcodecTarget movable_mesh(CTvx_MovableMesh* m) { return {Kind::MovableMesh, m}; }
    // The mesh when this is a mesh target, else null.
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

private:
    tvx::interact::Text name_;
    tvx::interact::Text description_;
    uint32_t id_ = 0;
    uint8_t kind_ = 0;
    uint8_t flag_ = 1;
    uint8_t default_ = 0;
};

// Mesh stored plain ("UMES") or with compressed geometry ("IMES"): movable record, mesh body.
class SWcodec_mesh_uncompressed : public SWcodec {
public:
    SWcodec_mesh_uncompressed();
    bool Load(CTvx_HunkFile* file, SWcodecTarget target, void* extra) override;
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }
};

class SWcodec_mesh_israeli : public SWcodec_mesh_uncompressed {
public:
    SWcodec_mesh_israeli();
};

// Mesh stored as a clone of another ("CMES"): movable record, node record, cloner id.
class SWcodec_mesh_clone : public SWcodec {
public:
    SWcodec_mesh_clone();
    bool Load(CTvx_HunkFile* file, SWcodecTarget target, void* extra) override;
    bool Save(CTvx_HunkFile*, SWcodecTarget, void*) override { return true; }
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

    // Appends the three mesh codecs in their registration order.
    void addmeshcodecs();
};
