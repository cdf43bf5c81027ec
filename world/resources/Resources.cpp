// Embedded resources: streaming each file from the world file into the temporary folder, and
// the lookups and reads that serve it back.
#include "world/resources/Resources.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/io/Path.h"
#include "fileformat/records/Records.h"
#include "media/ChargedFile.h"
#include "scene/Object.h"
#include "world/Limits.h"
#include "world/core/World.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

using tvx::fourcc;
using tvx::world::kResourceCopyPiece;
using tvx::world::kResourcePathCap;

// How the budget's refusal line names resources, and what becomes of one left out.
constexpr const char* kResourcesWhat = "resources";
constexpr const char* kResourcesLeftOut = "resources left out read as empty";

namespace {

// The temporary folder (at most the cap's characters) followed by the base name, the whole cut
// to the cap. Empty when the world has no folder, or when what is left of the base name would
// name no file of its own (nothing, "." or ".."): a resource never writes outside the folder,
// nor into the browser's working directory.
std::string resource_path(const char* folder, const char* stored_name) {
    if (!folder || !*folder || !stored_name) return {};
    std::string path(folder, std::min(std::strlen(folder), kResourcePathCap));
    const size_t base_at = path.size();
    path.append(GetFileName(stored_name));
    if (path.size() > kResourcePathCap) path.resize(kResourcePathCap);
    const std::string_view base(path.data() + base_at, path.size() - base_at);
    if (base.empty() || base == "." || base == "..") return {};
    return path;
}

}  // namespace

// ---- one resource ----

SWresource::~SWresource() {
    // Unlink the rest one by one: a long list must not recurse once per resource.
    std::unique_ptr<SWresource> rest = std::move(next_);
    while (rest) rest = std::move(rest->next_);
}

const char* SWresource::getname() const { return path_.empty() ? nullptr : GetFileName(path_.c_str()); }

bool SWresource::Load(CTvx_HunkFile* file) {
    return tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("7699") || tag == fourcc("72PS"); },
        [this](uint32_t tag, CTvx_HunkFile& sub) {
            if (tag == fourcc("7699")) return load_file(&sub);
            SWproperties2::Load(&sub);
            return true;
        });
}

bool SWresource::load_file(CTvx_HunkFile* file) {
    char* stored = nullptr;
    file->Get(stored);
    std::unique_ptr<char[]> name(stored);
    uint32_t n = 0;
    file->Get(n);
    // The length is checked before anything reaches the disk: contents that the record does not
    // hold are a read error, never a file padded out with zeros.
    if (file->IsError() != 0 || n > uint32_t(file->Remaining())) return false;

    SWworld* world = owner_ ? owner_->getworld() : nullptr;
    std::string path = resource_path(world ? world->tempfiles().gettemppath() : nullptr, name.get());
    contentsize_ = 0;
    if (path.empty()) return true;  // the record's bytes are read past when it closes
    path_ = path;

    // The folder is the instance's own: a link planted in it is not followed.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;  // the resource reads as empty
    world->tempfiles().addfiletoremove(path_.c_str());
    // Its bytes are charged to the world's disk pool as they are written; past it the resource
    // is left out whole and reads as empty.
    tvx::media::ChargedFile charged(world->getobj() ? world->getobj()->GetBudget() : nullptr, kResourcesWhat,
                                    kResourcesLeftOut);
    FILE* out = charged.open(fd);
    charged.project_from(file);
    // One piece on the stack: the contents never stay in memory, whatever their size.
    unsigned char piece[kResourceCopyPiece];
    uint32_t left = n;
    bool written = out != nullptr;
    while (left > 0) {
        const uint32_t k = std::min<uint32_t>(left, kResourceCopyPiece);
        file->Get(piece, int32_t(k));
        if (file->IsError() != 0) break;
        if (written && std::fwrite(piece, 1, k, out) != k) written = false;
        left -= k;
    }
    if (out && std::fflush(out) != 0) written = false;
    const bool kept = charged.finish();
    if (file->IsError() != 0) return false;
    contentsize_ = written && kept ? n : 0;
    return true;
}

uint32_t SWresource::getcontent(unsigned char* buffer) {
    if (!buffer || path_.empty()) return 0;
    FILE* in = std::fopen(path_.c_str(), "rb");
    if (!in) return 0;
    // The caller sized the buffer by the content size it last read; a file that has grown since
    // (a later resource of the same base name) delivers only its first bytes.
    const uint32_t room = contentsize_;
    uint32_t size = 0;
    if (std::fseek(in, 0, SEEK_END) == 0) {
        const long end = std::ftell(in);
        if (end > 0) size = uint32_t(std::min<long>(end, long(UINT32_MAX)));
        std::fseek(in, 0, SEEK_SET);
    }
    contentsize_ = size;
    const uint32_t want = std::min(room, size);
    uint32_t got = 0;
    while (got < want) {
        const size_t k = std::fread(buffer + got, 1, std::min<uint32_t>(want - got, kResourceCopyPiece), in);
        if (k == 0) break;
        got += uint32_t(k);
    }
    std::fclose(in);
    return got;
}

// ---- the list ----

SWresources::~SWresources() {
    std::unique_ptr<SWresource> rest = std::move(first_);
    while (rest) rest = std::move(rest->next_);
}

void SWresources::append(std::unique_ptr<SWresource> resource) {
    SWresource* r = resource.get();
    if (last_)
        last_->next_ = std::move(resource);
    else
        first_ = std::move(resource);
    last_ = r;
    ++count_;
}

bool SWresources::Load(CTvx_HunkFile* file) {
    return tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("7601"); },
        [this](uint32_t, CTvx_HunkFile& sub) {
            // Listed before it loads: a resource that fails stays in the list.
            auto owned = std::make_unique<SWresource>(this);
            SWresource* resource = owned.get();
            append(std::move(owned));
            return resource->Load(&sub);
        });
}

SWresource* SWresources::get(const char* name) const {
    if (!name) return nullptr;
    for (SWresource* r = getfirst(); r; r = r->getnext())
        if (r->getname() && strcasecmp(r->getname(), name) == 0) return r;
    for (SWresource* r = getfirst(); r; r = r->getnext())
        if (r->getpath() && strcasecmp(r->getpath(), name) == 0) return r;
    return nullptr;
}

SWresource* SWresources::findowner(const SWproperty2* property) const {
    if (!property) return nullptr;
    for (SWresource* r = getfirst(); r; r = r->getnext())
        for (SWproperty2* p = r->getfirst(); p; p = p->getnext())
            if (p == property) return r;
    return nullptr;
}
