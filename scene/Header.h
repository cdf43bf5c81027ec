// The world header record ("HEAD"): counts of a world's contents and its descriptive texts.
#pragma once

#include "fileformat/records/Container.h"

#include <cstdint>
#include <optional>
#include <string>

class CTvx_Header : public CTvx_Container {
public:
    CTvx_Header();
    ~CTvx_Header() override;

    // False only when the record ends before the HLID has been read whole; the object count and
    // the creator text are optional.
    bool Load(CTvx_HunkFile* file) override;
    bool Save(CTvx_HunkFile* file) override;

    const char* GetName() const { return c_str(name_); }
    const char* GetAuthor() const { return c_str(author_); }
    const char* GetOrganization() const { return c_str(organization_); }
    const char* GetSerial() const { return c_str(serial_); }
    const char* GetCreatorInfo() const { return c_str(creator_info_); }
    // Each drops the old text; a text is copied (true), null leaves none (false).
    bool SetName(const char* s) { return set(name_, s); }
    bool SetAuthor(const char* s) { return set(author_, s); }
    bool SetOrganization(const char* s) { return set(organization_, s); }
    bool SetSerial(const char* s) { return set(serial_, s); }
    bool SetCreatorInfo(const char* s) { return set(creator_info_, s); }

    int32_t GetVertices() const { return vertices_; }
    int32_t GetPolygons() const { return polygons_; }
    int32_t GetMaterials() const { return materials_; }
    int32_t GetTextures() const { return textures_; }
    uint32_t GetHLID() const { return hlid_; }
    int32_t GetObjects() const { return objects_; }
    void SetVertices(int32_t v) { vertices_ = v; }
    void SetPolygons(int32_t v) { polygons_ = v; }
    void SetMaterials(int32_t v) { materials_ = v; }
    void SetTextures(int32_t v) { textures_ = v; }
    void SetHLID(uint32_t v) { hlid_ = v; }
    void SetObjects(int32_t v) { objects_ = v; }

private:
    static const char* c_str(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }
    static bool set(std::optional<std::string>& field, const char* s);

    int32_t vertices_ = 0;
    int32_t polygons_ = 0;
    int32_t materials_ = 0;
    int32_t textures_ = 0;
    std::optional<std::string> name_;
    std::optional<std::string> author_;
    std::optional<std::string> organization_;
    std::optional<std::string> serial_;
    uint32_t hlid_ = 0;
    int32_t objects_ = 0;
    std::optional<std::string> creator_info_;
};

void* _TvxHiddenCTvx_HeaderFactory();
