// What a decompressing hunk view reads through: the decoder of a record's payload. The decoders
// take their input from hunks (fileformat/io/Compressor.h), so the hunk reader knows them only by
// this interface and by the one function that makes the decoder of a compression kind.
#pragma once

#include <cstdint>

class CTvx_HunkFile;

class CTvx_PayloadDecoder {
public:
    CTvx_PayloadDecoder() = default;
    virtual ~CTvx_PayloadDecoder() = default;
    CTvx_PayloadDecoder(const CTvx_PayloadDecoder&) = delete;
    CTvx_PayloadDecoder& operator=(const CTvx_PayloadDecoder&) = delete;

    // Delivers up to n decoded bytes; fewer means the stream ended or the source failed.
    virtual int32_t Read(unsigned char* dest, int32_t n) = 0;
};

namespace tvx {
// A new decoder (the caller deletes it) of the payload compression `kind` pulling from `source`:
// 1 LZ, 2 RLE32, 3 RLE8 over LZ. None for any other kind: the view then reads its parent plainly.
// Made with the decoders, in fileformat/io/Compressor.cpp.
CTvx_PayloadDecoder* make_payload_decoder(char kind, CTvx_HunkFile* source);
}  // namespace tvx
