// Temporary sound files: the record head, the safe name, the output and the raw copy.
#include "media/SoundFile.h"

#include "fileformat/records/HunkFile.h"
#include "fileformat/io/Path.h"
#include "media/Sound.h"
#include "media/SoundHost.h"
#include "scene/Object.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tvx::media {

namespace {

// Writes folder + prefix + base into path; false when it would not fit.
bool compose(char (&path)[mediadecode::kMaxSoundPath + 1], const char* folder, const char* prefix, const char* base) {
    const size_t a = std::strlen(folder), b = std::strlen(prefix), c = std::strlen(base);
    if (a + b + c > mediadecode::kMaxSoundPath) return false;
    std::memcpy(path, folder, a);
    std::memcpy(path + a, prefix, b);
    std::memcpy(path + a + b, base, c);
    path[a + b + c] = 0;
    return true;
}

}  // namespace

int create_sound_file(const char* folder, const char* stored_name, char (&path)[mediadecode::kMaxSoundPath + 1]) {
    path[0] = 0;
    const char* base = GetFileName(stored_name);
    // Names from the file may not leave the folder, and the folder must be a real one: a world
    // without its own folder writes nothing rather than into whatever the working directory is.
    if (!folder || folder[0] != '/' || !base || !*base || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0)
        return -1;
    char prefix[16] = "";
    for (int32_t n = 0; n <= mediadecode::kMaxSoundNameTries; ++n) {
        if (n > 0) std::snprintf(prefix, sizeof prefix, "%d-", int(n));
        if (!compose(path, folder, prefix, base)) break;
        // Exclusive: another sound, a resource or a sub-world's file of the same name keeps its
        // bytes, and a link planted under the name is not followed.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    path[0] = 0;
    return -1;
}

bool read_sound_head(CTvx_HunkFile* file, CTvx_Sound* sound, bool variant, char** stored) {
    *stored = nullptr;
    char* name = nullptr;
    file->Get(name);
    const std::unique_ptr<char[]> owned_name(name);
    if (file->IsError() != 0) return false;
    sound->SetName(name);
    file->Get(*stored);
    if (file->IsError() != 0) return false;
    if (variant) {
        signed char sc = 0;
        file->Get(sc);
        if (file->IsError() != 0) return false;
        sound->SetSC36(uint8_t(sc));
    }
    return true;
}

namespace {

std::shared_ptr<scene::WorldBudget> budget_of(SWsoundhost* world) {
    CTvx_Object* root = world ? world->getobj() : nullptr;
    return root ? root->GetBudget() : nullptr;
}

}  // namespace

SoundOutput::SoundOutput(CTvx_Sound* sound, const char* stored_name)
    : sound_(sound), charged_(budget_of(sound->GetOwnerWorld()), kSoundsWhat, kSoundsLeftOut) {
    SWsoundhost* world = sound->GetOwnerWorld();
    const int fd = create_sound_file(world ? world->gettemppath() : nullptr, stored_name, path_);
    if (fd >= 0) {
        file_ = charged_.open(fd);
        // A file that cannot be written is no sound's file.
        if (!file_) {
            ::unlink(path_);
            path_[0] = 0;
        }
    }
    // The kind comes from the sound record, not from the file's name.
    const uint8_t kind = sound->GetType();
    sound->SetFilename(created() ? path_ : nullptr);
    sound->SetType(kind);
    if (created() && world) world->addfiletoremove(path_);
}

void SoundOutput::close() {
    if (closed_) return;
    closed_ = true;
    file_ = nullptr;
    if (!created()) return;
    if (!charged_.finish()) sound_->SetFilesize(0);
}

void SoundOutput::queue() {
    if (!created()) return;
    if (SWsoundhost* world = sound_->GetOwnerWorld()) world->asyninit(sound_);
}

bool copy_raw_sound(CTvx_HunkFile* file, std::FILE* out, uint32_t length) {
    uint8_t piece[mediadecode::kRawSoundPiece];
    for (uint32_t left = length; left > 0;) {
        const int32_t want = int32_t(left < mediadecode::kRawSoundPiece ? left : mediadecode::kRawSoundPiece);
        if (file->Get(piece, want) != want) return false;
        // A file that took less (its world's disk pool is spent) takes nothing more; the record is
        // still read to its end, so that the load goes on as it would have.
        if (out && std::fwrite(piece, 1, size_t(want), out) != size_t(want)) out = nullptr;
        left -= uint32_t(want);
    }
    return true;
}

}  // namespace tvx::media
