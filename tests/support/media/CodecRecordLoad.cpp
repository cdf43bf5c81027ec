// Test-only loading of one codec record for a new sound.
#include "support/media/CodecRecordLoad.h"

#include "mediadecode/Codec.h"
#include "media/Sound.h"
#include "support/fileformat/MemoryReader.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

namespace tvxtest {

// Adds the sound to the world before the record is read, so it stays there even when no codec
// matches. The tag is peeked to choose the codec, then skipped, and the codec reads the body
// through a sub-hunk.
bool load_codec_record(SWworld& world, const Bytes& record, CTvx_Sound** made) {
    auto* sound = new CTvx_Sound();
    world.getsounds()->Add(sound);
    if (made) *made = sound;
    MemoryReader reader(record);
    SWcodec* codec = world.getcodecs()->getcodecbyid(reader.hunk.PeekType());
    EXPECT_NE(codec, nullptr);
    if (!codec) return false;
    reader.hunk.SkipType();
    CTvx_HunkFile sub(&reader.hunk);
    return codec->Load(&sub, SWcodecTarget::of(sound));
}

}  // namespace tvxtest
