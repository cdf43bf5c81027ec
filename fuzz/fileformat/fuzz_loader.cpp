// Fuzz target of the world loader: the input is a world file whose body is given unscrambled
// (so that mutations stay local; the target scrambles it with the preamble's seed). It is
// loaded through the download pipe and through a file path, with small classes of the
// target's own registered beside whatever the engine registers.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/LoadOutcome.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/io/Keystream.h"
#include "fileformat/records/Records.h"
#include "fileformat/io/Stream.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaxInput = 64 * 1024;

// Reads a count, a string and then everything else; the count's low bit is Load's answer.
class FuzzReader : public CTvx_Container {
public:
    FuzzReader() { AddID(tvx::fourcc("FZRD")); }
    bool Load(CTvx_HunkFile* file) override {
        uint32_t flags = 0;
        file->Get(flags);
        std::string name;
        file->Get(name);
        float f[3];
        file->Get(f, 3);
        uint8_t rest[512];
        while (file->Get(rest, int32_t(sizeof rest)) == int32_t(sizeof rest)) {
        }
        return (flags & 1) == 0;
    }
    // Listens to the tree as the world's container link does.
    int32_t MessageHandler(int32_t message, int32_t, void*, CTvx_Container*) override {
        if (message == tvx::kMsgAttached) Subscribe(tvx::kMsgLoaded, tvx::fourcc("CONT"));
        if (message == tvx::kMsgLoaded) ++heard_;
        return 0;
    }

private:
    int32_t heard_ = 0;
};

// A name, then nested records as children or attachments (the old files' groups).
class FuzzNester : public CTvx_Container {
public:
    FuzzNester() { AddID(tvx::fourcc("FZNS")); }
    bool Load(CTvx_HunkFile* file) override {
        uint8_t which = 0;
        file->Get(which);
        std::string name;
        file->Get(name);
        return which & 1 ? LoadAttachments(file) : LoadChildren(file);
    }
};

// Items until an "END " that it leaves in the look-ahead (the camera's pattern).
class FuzzEndPeeker : public CTvx_Container {
public:
    FuzzEndPeeker() { AddID(tvx::fourcc("FZEP")); }
    bool Load(CTvx_HunkFile* file) override {
        tvx::walk_records(file, [](uint32_t) { return tvx::RecordStep::Skip; });
        return true;
    }
};

// Streams: takes part of what it is offered and wants more, until its first byte says stop.
class FuzzStreamer : public CTvx_Container {
public:
    FuzzStreamer() { AddID(tvx::fourcc("FZST")); }
    bool Stream(CTvx_HunkFile* file, int32_t unread, int32_t, bool last) override {
        uint8_t piece[64];
        int32_t want = unread < 64 ? unread : 64;
        if (want > 0) file->Get(piece, want);
        if (!started_ && want > 0) {
            started_ = true;
            declines_ = piece[0] == 0xFF;
        }
        return !declines_ && !last;
    }

private:
    bool started_ = false;
    bool declines_ = false;
};

const bool g_registered = [] {
    bool ok = GlobalPersistenceBase.AddFactory(tvx::fourcc("FZRD"), tvx_container_factory<FuzzReader>);
    ok = GlobalPersistenceBase.AddFactory(tvx::fourcc("FZNS"), tvx_container_factory<FuzzNester>) && ok;
    ok = GlobalPersistenceBase.AddFactory(tvx::fourcc("FZEP"), tvx_container_factory<FuzzEndPeeker>) && ok;
    return GlobalPersistenceBase.AddFactory(tvx::fourcc("FZST"), tvx_container_factory<FuzzStreamer>) && ok;
}();

// The file the path loads read: a memory-backed file made once per process and rewritten for
// every input, reached by its path under /proc, so that the disk mode's opening and reading run
// without writing a file per input. Empty when the system offers none.
const std::string& memory_path() {
    static const std::string path = [] {
        const int fd = memfd_create("tvxfuzzloader", 0);
        return fd < 0 ? std::string() : "/proc/self/fd/" + std::to_string(fd);
    }();
    return path;
}

bool rewrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    const int fd = std::atoi(path.c_str() + std::strlen("/proc/self/fd/"));
    if (ftruncate(fd, 0) != 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

extern "C" const char* TvxFuzzOutcome() { return tvxfuzz::g_load_outcome; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::snprintf(tvxfuzz::g_load_outcome, sizeof tvxfuzz::g_load_outcome, "not loaded");
    if (size > kMaxInput || !g_registered) return 0;
    std::vector<uint8_t> file(data, data + size);
    // Clear header (8 bytes), preamble (12), then the body, scrambled here with the seed.
    if (file.size() > 20) {
        uint32_t state = tvx::load_le32(file.data() + 8);
        for (size_t i = 20; i < file.size(); ++i) file[i] ^= tvx::keystream_next(state);
    }
    const uint32_t version = tvx::fourcc("0940");
    const uint32_t magic = tvx::fourcc("TvxF");
    {
        CTvx_Stream pipe;
        for (size_t at = 0, piece = 3; at < file.size(); at += piece, piece = piece * 5 % 997 + 1)
            pipe.WriteBuffer(reinterpret_cast<const char*>(file.data() + at),
                             int32_t(piece < file.size() - at ? piece : file.size() - at));
        pipe.SetEof(true);
        CTvx_ContainerBase root;
        root.Load(&pipe, version, magic);
        root.GetLoadProgress();
        tvxfuzz::keep_load_outcome(root);
    }
    if (const std::string& path = memory_path(); !path.empty() && rewrite(path, file)) {
        CTvx_ContainerBase root;
        root.Load(path.c_str(), version, magic);
    }
    return 0;
}
