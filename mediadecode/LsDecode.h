// The still-image decoder's stateless entry points: size queries, the whole decode into a
// bitmap and the level-by-level decode into a work buffer. Every call is told how many bytes of
// the stream it may read.
#pragma once

#include <cstdint>

class CLsDecode {
public:
    // Answers of the level decode.
    static constexpr int32_t kNeedBytes = 11;
    static constexpr int32_t kLevelDone = 10;
    static constexpr int32_t kDone = 0;
    static constexpr int32_t kFailed = -1;
    static constexpr int32_t kNotLevelByLevel = -19;
    static constexpr int32_t kNotCIS = -21;

    // Width and height from the header: 0, or -21 when there are no such bytes.
    static int32_t GetImageWidthHeight(const char* stream, int32_t length, unsigned short* width,
                                       unsigned short* height);
    // Header size plus body size; -21 when the stream does not begin with "CIS".
    static int32_t GetCodDataSize(const char* stream, int32_t length);
    // The buffer a whole decode needs; -21 when the stream does not begin with "CIS", -1 when its
    // header is refused.
    static int32_t GetImageDataSize(const char* stream, int32_t length);
    // The work buffer of a level-by-level decode (the planes start 64 bytes into it).
    static int32_t GetImageDataSize(const char* stream, int32_t length, int palette);

    // Whole decode of the `length`-byte stream into `out` (of `out_size` bytes): 0 or -1.
    static int32_t DecodeMemory(const char* stream, int32_t length, char* out, int32_t out_size);
    // Decodes level *counter into the work buffer once its bytes are among the `available` ones:
    // 11 more bytes needed, 10 a level was decoded and more follow, 0 the last level was decoded,
    // -19 the image is not of a level-by-level kind, -1 failure. `length` is the stream buffer's.
    static int32_t DecodeMemory(const char* stream, int32_t length, char* work, int32_t work_size, int palette,
                                int32_t available, int32_t* counter);
};
