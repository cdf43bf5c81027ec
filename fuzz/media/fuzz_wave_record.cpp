// Fuzz target of whole "7499" records through the raw sound codec into a private temporary
// folder: files only directly inside it, and every one of them registered for removal.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/SoundRecordTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256u * 1024u) return 0;
    tvxfuzz::load_sound_record(tvx::fourcc("7499"), data, size);
    return 0;
}
