// Test-only: runs the codec of a whole codec record (tag, size, body) for a new sound of a world,
// as the registry does, so that a test sees what the codec itself answered.
#pragma once

#include "support/fileformat/ByteWriter.h"

class CTvx_Sound;
class SWworld;

namespace tvxtest {

// Adds a new sound to the world's sounds (given back through `made`), runs the codec of the
// record's tag on the record's body and answers the codec's answer; false (and a test failure)
// when no codec has that tag.
bool load_codec_record(SWworld& world, const Bytes& record, CTvx_Sound** made = nullptr);

}  // namespace tvxtest
