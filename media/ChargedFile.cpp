// Temporary files charged to the world's disk pool: a stdio stream whose writes take their bytes
// from the pool before they reach the disk.
#include "media/ChargedFile.h"

#include "fileformat/records/HunkFile.h"
#include "mediadecode/Limits.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

namespace tvx::media {

using scene::WorldBudget;

ChargedFile::ChargedFile(std::shared_ptr<WorldBudget> budget, const char* what, const char* left_out)
    : budget_(std::move(budget)), what_(what), left_out_(left_out) {}

ChargedFile::~ChargedFile() { finish(); }

std::FILE* ChargedFile::open(int fd) {
    if (fd < 0) return nullptr;
    fd_ = fd;
    cookie_io_functions_t io{};
    io.write = write_cookie;
    io.seek = seek_cookie;
    io.close = close_cookie;
    stream_ = ::fopencookie(this, "wb", io);
    if (!stream_) {
        ::close(fd_);
        fd_ = -1;
    }
    return stream_;
}

void ChargedFile::project_from(CTvx_HunkFile* input) {
    input_ = input;
    input_start_ = input ? int64_t(input->GetPosition()) : 0;
}

uint64_t ChargedFile::room() const {
    if (!budget_) return std::numeric_limits<uint64_t>::max();
    const uint64_t limit = budget_->Limit(WorldBudget::Pool::kDisk), used = budget_->Used(WorldBudget::Pool::kDisk);
    return used < limit ? limit - used : 0;
}

void ChargedFile::refuse(uint64_t bytes) {
    refused_ = true;
    // Asked of the budget only to have the refusal said; it cannot fit, so nothing is taken.
    if (budget_) budget_->Take(WorldBudget::Pool::kDisk, std::max(bytes, room() + 1), what_, left_out_);
}

ssize_t ChargedFile::write_cookie(void* cookie, const char* data, size_t size) {
    auto* self = static_cast<ChargedFile*>(cookie);
    if (self->refused_ || self->fd_ < 0) return 0;
    const uint64_t end = self->position_ + size;
    if (self->input_ && end > self->length_) {
        const int64_t read = int64_t(self->input_->GetPosition()) - self->input_start_;
        if (read >= mediadecode::kOutputProjectionBytes) {
            const double whole = double(read) + double(self->input_->Remaining());
            const double projected = double(end) * whole / double(read);
            if (projected > double(self->length_) + double(self->room())) {
                self->refuse(uint64_t(std::min(projected, 1e18)) - self->length_);
                return 0;
            }
        }
    }
    if (end > self->length_) {
        const uint64_t more = end - self->length_;
        if (self->budget_ && !self->budget_->Take(WorldBudget::Pool::kDisk, more, self->what_, self->left_out_)) {
            self->refused_ = true;
            return 0;
        }
        self->charged_ += more;
    }
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(self->fd_, data + done, size - done, off_t(self->position_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    // What was charged and not written (a full disk) stays charged: the file is finished soon.
    self->position_ += done;
    if (self->position_ > self->length_) self->length_ = self->position_;
    return ssize_t(done);
}

int ChargedFile::seek_cookie(void* cookie, off64_t* offset, int whence) {
    auto* self = static_cast<ChargedFile*>(cookie);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(self->position_);
    else if (whence == SEEK_END)
        base = int64_t(self->length_);
    else if (whence != SEEK_SET)
        return -1;
    const int64_t to = base + int64_t(*offset);
    if (to < 0) return -1;
    self->position_ = uint64_t(to);
    *offset = to;
    return 0;
}

int ChargedFile::close_cookie(void* cookie) {
    static_cast<ChargedFile*>(cookie)->stream_ = nullptr;
    return 0;
}

bool ChargedFile::finish() {
    if (stream_) std::fclose(stream_);  // the close callback forgets it
    stream_ = nullptr;
    if (fd_ < 0) return !refused_;
    if (refused_) {
        // Left out whole: a part of a sound or a resource is no use to anyone.
        while (::ftruncate(fd_, 0) != 0 && errno == EINTR) {
        }
        if (budget_) budget_->Give(WorldBudget::Pool::kDisk, charged_);
        charged_ = 0;
        length_ = position_ = 0;
    }
    ::close(fd_);
    fd_ = -1;
    return !refused_;
}

}  // namespace tvx::media
