// The world's readers of the embedded Java classes and of the per-node property records.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "world/resources/JavaClass.h"
#include "world/Limits.h"
#include "nodes/Node.h"
#include "world/core/World.h"
#include "scene/WorldBudget.h"

#include <algorithm>
#include <cstring>

using tvx::fourcc;

namespace {

// The file name a class is served under: the Java folder (no separator is added: the folder
// ends with its own), the class name and ".class", each cut as the stored worlds expect.
std::string class_path(const char* folder, const char* name) {
    std::string path;
    if (folder) path.assign(folder, std::min(std::strlen(folder), tvx::world::kJavaFolderCap));
    if (name) path.append(name);
    path.append(".class");
    if (path.size() > tvx::world::kJavaClassPathCap) path.resize(tvx::world::kJavaClassPathCap);
    return path;
}

// Reads n bytes and drops them, a piece at a time.
void skip_bytes(CTvx_HunkFile* file, uint32_t n) {
    uint8_t piece[tvx::world::kResourceCopyPiece];
    while (n > 0 && file->IsError() == 0) {
        const uint32_t k = std::min<uint32_t>(n, sizeof piece);
        file->Get(piece, int32_t(k));
        n -= k;
    }
}

}  // namespace

bool SWworld::LoadJavaClasses(CTvx_HunkFile* file) {
    if (!file) return false;
    int32_t count = 0;
    file->Get(count);
    std::string startup;
    file->Get(startup);
    if (file->IsError() != 0) return false;
    // A class takes at least its name's length word and its size word.
    if (!file->Fits(count, 8, tvx::world::kMaxJavaClasses)) return false;
    const std::shared_ptr<tvx::scene::WorldBudget> budget = getbudget();
    for (int32_t i = 0; i < count; ++i) {
        std::string name;
        file->Get(name);
        if (file->IsError() != 0) return false;
        const std::string path = class_path(getjavapath(), name.empty() ? nullptr : name.c_str());
        uint32_t size = 0;
        file->Get(size);
        // The image is sized only by bytes the record really holds; a class read in part never
        // joins the list.
        if (file->IsError() != 0 || size > uint32_t(file->Remaining())) return false;
        // Inside a decompressing view the size bounds nothing: the image grows with the bytes
        // that arrive, each piece charged to the world's budget first. A class that does not fit
        // is read past and left out, as a class the world never had.
        std::vector<uint8_t> image;
        tvx::scene::BudgetShare share(tvx::scene::WorldBudget::Pool::kMemory, tvx::world::kJavaClassesWhat,
                                      tvx::world::kJavaClassesLeftOut);
        bool fits = true;
        file->GetValues(image, size, [&](uint64_t bytes) { return fits = share.Add(budget, bytes); });
        if (!fits) {
            skip_bytes(file, size - uint32_t(image.size()));
            if (file->IsError() != 0) return false;
            continue;
        }
        if (file->IsError() != 0) return false;
        javaclasses_.add(new SWjavaclassnode(name.empty() ? nullptr : name.c_str(), path.c_str(), std::move(image),
                                             std::move(share)));
        if (startup.empty()) startup = name;
    }
    // Over the whole list: a world may start with a class the viewer registered before.
    if (!startup.empty()) {
        javastartupclass_ = nullptr;
        for (auto* c = static_cast<SWjavaclassnode*>(javaclasses_.getfirst()); c; c = c->getnext())
            if (c->getname() && startup == c->getname()) {
                javastartupclass_ = c;
                break;
            }
    }
    return true;
}

bool SWworld::LoadObjectProperties(CTvx_HunkFile* file) {
    return tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("OPSB"); },
        [this](uint32_t, CTvx_HunkFile& sub) {
            std::string name;
            sub.Get(name);
            int32_t length = 0;
            sub.Get(length);
            if (length > 0 && !name.empty())
                if (SWnode* node = root_->findbyname(name.c_str())) node->SWproperties2::Load(&sub);
            // The properties of a node the world does not have are skipped when the reader
            // closes, never read into memory.
            return sub.IsError() == 0;
        });
}

int32_t SWworld::GetJavaClassesSize() const {
    int64_t size = 8;
    if (javastartupclass_ && javastartupclass_->getname()) size += int64_t(std::strlen(javastartupclass_->getname()));
    for (auto* c = static_cast<SWjavaclassnode*>(javaclasses_.getfirst()); c; c = c->getnext()) {
        if (c->issystem()) continue;
        size += 4 + (c->getname() ? int64_t(std::strlen(c->getname())) : 0) + 4 + int64_t(c->getsize());
    }
    return int32_t(std::min<int64_t>(size, INT32_MAX));
}
