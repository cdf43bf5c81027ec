// Fuzz target of whole "7498" records: the head, the format and a block stream decoded into a
// wave file in a private temporary folder. Files only directly inside it, every one registered for
// removal; a stream of cheap silent blocks may not fill the disk, so files are limited in size
// here and a write past the limit simply falls short, which stops the decoding.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/SoundRecordTarget.h"

#include <sys/resource.h>

#include <csignal>

namespace {

// Far more than any input of the size taken here decodes to from blocks that carry samples.
constexpr rlim_t kFileLimit = rlim_t(32) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256u * 1024u) return 0;
    static const bool limited = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
        if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > kFileLimit) limit.rlim_cur = kFileLimit;
        return setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }();
    if (!limited) std::abort();
    tvxfuzz::load_sound_record(tvx::fourcc("7498"), data, size);
    return 0;
}
