// The process-wide list of memory files.
#include "fileformat/io/MemoryFile.h"

#include "fileformat/io/MemoryStream.h"

#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>

namespace {

constexpr int kFirstHandle = 4;
constexpr int kBadFileNumber = 9;  // the C library's EBADF
constexpr int kSinkBlockSize = 8192;

struct Descriptor {
    int handle;
    uint32_t size;
    const unsigned char* data;  // the read source; null for a write file
    uint32_t position;
    SWstream* sink;  // the output of a write file; handed out, never freed here
};

// In opening order. The list is tiny (the inflater holds two files at a time), so a lookup is a
// short walk.
std::list<Descriptor>& files() {
    static std::list<Descriptor> list;
    return list;
}

std::mutex& files_mutex() {
    static std::mutex m;
    return m;
}

Descriptor* find(int handle) {
    for (Descriptor& d : files())
        if (d.handle == handle) return &d;
    return nullptr;
}

int next_handle() {
    if (files().empty()) return kFirstHandle;
    // From 5 up, skipping handles in use and the bad-mode answer, which a caller could not tell
    // from a handle.
    for (int h = kFirstHandle + 1;; ++h)
        if (h != kMemoryFileBadMode && !find(h)) return h;
}

}  // namespace

int OpenMemoryFile(const unsigned char* data, unsigned char mode, uint32_t size) {
    if (mode != kMemoryFileRead && mode != kMemoryFileWrite) return kMemoryFileBadMode;
    Descriptor d{0, 0, nullptr, 0, nullptr};
    if (mode == kMemoryFileRead) {
        d.data = data;
        d.size = data ? size : 0;
    } else {
        d.sink = new SWstream(kSinkBlockSize);
    }
    std::lock_guard lock(files_mutex());
    d.handle = next_handle();
    try {
        files().push_back(d);
    } catch (...) {
        delete d.sink;
        throw;
    }
    return d.handle;
}

int ReadMemoryFile(int handle, void* dest, unsigned int n) {
    errno = 0;
    std::lock_guard lock(files_mutex());
    Descriptor* d = find(handle);
    if (!d || d->sink) {
        errno = kBadFileNumber;
        return -1;
    }
    if (d->position >= d->size) return 0;
    uint32_t count = d->size - d->position;
    if (n < count) count = n;
    if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;  // the answer must stay a non-negative int
    std::memcpy(dest, d->data + d->position, count);
    d->position += count;
    return int(count);
}

int WriteMemoryFile(int handle, const void* src, unsigned int n) {
    errno = 0;
    std::lock_guard lock(files_mutex());
    Descriptor* d = find(handle);
    if (!d || !d->sink) {
        errno = kBadFileNumber;
        return -1;
    }
    d->sink->putdata(static_cast<const unsigned char*>(src), n);
    d->size += n;
    return int(n);
}

int GetMemoryFileSize(int handle, uint32_t* size) {
    std::lock_guard lock(files_mutex());
    const Descriptor* d = find(handle);
    if (!d) {
        errno = kBadFileNumber;
        return -1;
    }
    if (size) *size = d->size;
    return 0;
}

SWstream* RetrieveMemoryFile(int handle) {
    std::lock_guard lock(files_mutex());
    const Descriptor* d = find(handle);
    return d ? d->sink : nullptr;
}

int CloseMemoryFile(int handle) {
    errno = 0;
    std::lock_guard lock(files_mutex());
    auto& list = files();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->handle == handle) {
            list.erase(it);
            return 0;
        }
    }
    errno = kBadFileNumber;
    return -1;
}
