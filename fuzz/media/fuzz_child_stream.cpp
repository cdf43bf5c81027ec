// Fuzz target of the sound child's streaming loop, run in process against an in-memory device:
// the first four bytes are the device's block size, the fifth picks the buffer size, the rest is
// the wave file (46-byte header and data). Every write must be positive and at most one piece,
// and the bytes written must stop at the header's data size, or at the file's end before it.
#include "fuzz/support/FuzzTarget.h"

#include "fileformat/io/Bytes.h"
#include "media/SoundChild.h"
#include "mediadecode/WaveFile.h"
#include "support/media/MemorySoundDevice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5 || size > 256u * 1024u) return 0;
    const int32_t block = int32_t(tvx::load_le32(data));
    const uint32_t buffer_size = 1u + (uint32_t(data[4]) * 61u) % 4096u;
    const uint8_t* file = data + 5;
    const size_t file_size = size - 5;

    const int fd = memfd_create("wave", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < file_size;) {
        const ssize_t n = write(fd, file + done, file_size - done);
        if (n <= 0) std::abort();
        done += size_t(n);
    }
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);

    tvx::mediadecode::WaveFields fields;
    if (file_size >= RIFFFileHeader::kSize) {
        uint8_t header[RIFFFileHeader::kSize];
        for (uint32_t i = 0; i < RIFFFileHeader::kSize; ++i) header[i] = file[i];
        fields = tvx::mediadecode::read_wave_fields(header);
    }
    tvxtest::MemorySoundDevice device;
    device.block_size = block;
    device.keep = false;
    std::vector<uint8_t> buffer(buffer_size);
    tvx::media::SoundChildJob job;
    job.device = device.table();
    job.path = path;
    job.channels = fields.channels;
    job.bitspersample = fields.bitspersample;
    job.samplespersec = fields.samplespersec;
    job.datasize = fields.datasize;
    job.buffer = buffer.data();
    job.buffer_size = buffer_size;
    job.error_fd = -1;
    const tvx::media::SoundStreamResult r = tvx::media::stream_wave_once(job);
    close(fd);

    const long piece = block < long(buffer_size) ? block : long(buffer_size);
    uint64_t total = 0;
    for (long w : device.writes) {
        if (w <= 0 || w > piece) std::abort();
        total += uint64_t(w);
    }
    if (total != r.written || total > fields.datasize) std::abort();
    const uint64_t present = file_size > RIFFFileHeader::kSize ? file_size - RIFFFileHeader::kSize : 0;
    const uint64_t expected = block > 0 ? (present < fields.datasize ? present : fields.datasize) : 0;
    if (total != expected) std::abort();
    return 0;
}
