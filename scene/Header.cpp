// The world header record.
#include "scene/Header.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"

// Carries the world header to and from its record as a plain run of fields. Load and Save share
// one field order, so a change to either must be mirrored in the other. Absent texts are held as
// empty optionals, which the getters hand to Save as null.
TVX_CONTAINER_FACTORY(CTvx_Header, "HEAD");

namespace {

std::optional<std::string> read_text(CTvx_HunkFile* file) {
    std::string s;
    file->Get(s);
    if (s.empty()) return std::nullopt;
    return s;
}

}  // namespace

CTvx_Header::CTvx_Header() {
    AddID(tvx::fourcc("HEAD"));
    SetSaveable(true);
    SetPriority(10000);
}

CTvx_Header::~CTvx_Header() = default;

bool CTvx_Header::set(std::optional<std::string>& field, const char* s) {
    field.reset();
    if (!s) return false;
    field = s;
    return true;
}

// Fields are overwritten in place as they are read, so a false return from the error check leaves
// a partly replaced header; nothing is rolled back.
bool CTvx_Header::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Get(vertices_);
    file->Get(polygons_);
    file->Get(materials_);
    file->Get(textures_);
    name_ = read_text(file);
    author_ = read_text(file);
    organization_ = read_text(file);
    serial_ = read_text(file);
    file->Get(hlid_);
    if (file->IsError()) return false;
    // A record may end after the HLID: what follows is optional.
    file->Get(objects_);
    creator_info_ = read_text(file);
    return true;
}

bool CTvx_Header::Save(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Put(vertices_);
    file->Put(polygons_);
    file->Put(materials_);
    file->Put(textures_);
    file->Put(GetName());
    file->Put(GetAuthor());
    file->Put(GetOrganization());
    file->Put(GetSerial());
    file->Put(hlid_);
    // Written unconditionally, so a header loaded without the optional tail is saved with it.
    file->Put(objects_);
    file->Put(GetCreatorInfo());
    return file->IsError() == 0;
}
