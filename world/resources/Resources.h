// Embedded resources: files a world brings along, written into the world's temporary folder
// while it loads and read back on request; each also carries its own named properties.
#pragma once

#include "fileformat/HandleTable.h"
#include "interact/values/Properties.h"

#include <cstdint>
#include <memory>
#include <string>

class CTvx_HunkFile;
class SWresources;
class SWworld;

class SWresource : public SWproperties2 {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    explicit SWresource(SWresources* owner) : owner_(owner) {}
    ~SWresource() override;

    // Sub-records up to "END ": "7699" writes the file, "72PS" reads the properties. False on
    // a read error inside "7699".
    bool Load(CTvx_HunkFile* file);

    // The full path of the written file, or none when no file was written.
    const char* getpath() const { return path_.empty() ? nullptr : path_.c_str(); }
    // The part of the path after its last separator; none without a path.
    const char* getname() const;
    SWresource* getnext() const { return next_.get(); }
    uint32_t getcontentsize() const { return contentsize_; }
    // Reads the file into the buffer, which the caller sized by getcontentsize(): never more than
    // that many bytes, the first ones of the file. Answers the number of bytes delivered.
    uint32_t getcontent(unsigned char* buffer);
    SWresources* getowner() const { return owner_; }

private:
    friend class SWresources;
    // The "7699" record: name, length, contents streamed to the file.
    bool load_file(CTvx_HunkFile* file);

    std::string path_;
    std::unique_ptr<SWresource> next_;
    uint32_t contentsize_ = 0;
    SWresources* owner_;
    tvx::HandleMember javahandle_;
};

class SWresources {
public:
    explicit SWresources(SWworld* world) : world_(world) {}
    virtual ~SWresources();
    SWresources(const SWresources&) = delete;
    SWresources& operator=(const SWresources&) = delete;

    // "7601" records up to "END " (true); a resource that fails stays in the list and ends the
    // block with false.
    bool Load(CTvx_HunkFile* file);
    // The first resource whose base name equals the text ignoring case, else the first whose
    // full path does; none for no text.
    SWresource* get(const char* name) const;
    SWresource* getfirst() const { return first_.get(); }
    int32_t getcount() const { return count_; }
    SWworld* getworld() const { return world_; }
    // The resource whose property list holds the property, or none.
    SWresource* findowner(const SWproperty2* property) const;

private:
    void append(std::unique_ptr<SWresource> resource);

    std::unique_ptr<SWresource> first_;
    SWresource* last_ = nullptr;
    int32_t count_ = 0;
    SWworld* world_;
};
