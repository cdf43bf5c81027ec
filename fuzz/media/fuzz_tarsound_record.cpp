// Fuzz target of whole Tarsound records: the first byte picks the variant ("7492" to "7496", by
// its value mod 5), the rest is the record's body, decoded by the driver into the private sound
// folder.
#include "fuzz/support/SoundRecordTarget.h"
#include "fuzz/support/FuzzTarget.h"

#include "fileformat/io/Bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 64u * 1024u) return 0;
    static const uint32_t kIds[] = {tvx::fourcc("7492"), tvx::fourcc("7493"), tvx::fourcc("7494"),
                                    tvx::fourcc("7495"), tvx::fourcc("7496")};
    tvxfuzz::load_sound_record(kIds[data[0] % 5], data + 1, size - 1);
    return 0;
}
