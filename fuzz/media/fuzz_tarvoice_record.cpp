// Fuzz target of whole Tarvoice records: the first byte picks SC ("7490", even) or RT24 ("7491",
// odd), the rest is the record's body, decoded by its driver into the private sound folder.
#include "fuzz/support/SoundRecordTarget.h"
#include "fuzz/support/FuzzTarget.h"

#include "fileformat/io/Bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 64u * 1024u) return 0;
    tvxfuzz::load_sound_record(tvx::fourcc(data[0] % 2 == 0 ? "7490" : "7491"), data + 1, size - 1);
    return 0;
}
