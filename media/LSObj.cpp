// The still-image decoder's entry points. Until the wavelet decoder itself is built in, every
// image is refused as undecodable, which leaves a wavelet texture black.
#include "media/LSObj.h"

LSObj::LSObj(char* stream_buffer, char* pixel_buffer) : stream(stream_buffer), pixels(pixel_buffer) {}

LSObj::~LSObj() = default;

int32_t LSObj::DecodeIncremental() { return -1; }
