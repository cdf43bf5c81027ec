// Size queries and the whole and level decodes of a still image, each bounded by the bytes the
// caller says it may read and by the buffer it gives.
#include "mediadecode/LsDecode.h"

#include "fileformat/io/Bytes.h"
#include "mediadecode/BmpImage.h"
#include "mediadecode/CodImage.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace {

// Answers how large a coded still image and its decode buffers are, and decodes it either whole or
// one level per call. Both DecodeMemory overloads parse the header afresh, compare the sizes it
// claims with the bytes and the buffer given, and only then decode. Between level calls nothing is
// kept here: the caller holds the planes in its work buffer and the next level in its counter, and
// must pass both back unchanged.
bool is_cis(const char* s, int32_t length) { return length >= 3 && s[0] == 'C' && s[1] == 'I' && s[2] == 'S'; }

// Rounds up to a multiple of four: 5 pixels of 24 bits take 15 bytes and become 16, while 12 stays
// 12. The 64-bit arithmetic keeps wide rows from overflowing before as_size checks the total.
int64_t padded_row(int64_t width, int64_t bits) {
    const int64_t row = width * bits / 8;
    return row + (4 - row % 4) % 4;
}

// A size beyond 32 bits becomes -1, so callers must test for a negative answer before comparing it
// with a buffer.
int32_t as_size(int64_t v) { return v > std::numeric_limits<int32_t>::max() ? -1 : int32_t(v); }

}  // namespace

// Checks only the length, not the signature, and leaves both outputs untouched when the data is
// too short.
int32_t CLsDecode::GetImageWidthHeight(const char* s, int32_t length, unsigned short* width,
                                       unsigned short* height) {
    if (length < 20) return kNotCIS;
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    *width = tvx::load_le16(p + 16);
    *height = tvx::load_le16(p + 18);
    return 0;
}

// Header length plus the 32-bit data length at byte 10, which is why 14 bytes are needed.
int32_t CLsDecode::GetCodDataSize(const char* s, int32_t length) {
    if (!is_cis(s, length) || length < 14) return kNotCIS;
    const auto* p = reinterpret_cast<const uint8_t*>(s);
    return as_size(int64_t(int16_t(tvx::load_le16(p + 8))) + tvx::load_le32(p + 10));
}

int32_t CLsDecode::GetImageDataSize(const char* s, int32_t length) {
    if (!is_cis(s, length)) return kNotCIS;
    CCodImage image;
    if (!image.ReadFile(s, length)) return kFailed;
    int bits = image.BitsPerPixel();
    // For this transform the output depth follows the colour flag, not the depth in the header.
    if (image.Kind() != 2 && image.Transform() == 100) bits = image.Colour() ? 24 : 8;
    return as_size(padded_row(image.Width(), bits) * image.Height() + 1088);
}

// The unnamed int only selects this overload, which adds the 16-bit planes a level decode works
// in. Every plane is counted at full padded size, matching the offsets LSObj uses to find the
// chroma.
int32_t CLsDecode::GetImageDataSize(const char* s, int32_t length, int) {
    if (!is_cis(s, length)) return kNotCIS;
    CCodImage image;
    if (!image.ReadFile(s, length)) return kFailed;
    const int bits = image.Kind() != 2 && image.Transform() == 100 ? 24 : image.BitsPerPixel();
    const int64_t planes = int64_t(image.PlaneCount()) * image.PaddedWidth() * image.PaddedHeight() * 2;
    return as_size(padded_row(image.Width(), bits) * image.Height() + 1078 + planes);
}

namespace {

// A whole decode writes no more than the buffer the size query answers: the bitmap's bits per
// pixel must match what the conversion writes.
bool depth_fits(const CCodImage& image) {
    const int bits = image.BitsPerPixel();
    if (image.Kind() != 2 && image.Transform() == 100) return true;
    if (!image.Colour()) return bits >= 8;
    if (image.Kind() == 2) return bits == 8 || bits == 24;
    return bits == 24;
}

}  // namespace

int32_t CLsDecode::DecodeMemory(const char* s, int32_t length, char* out, int32_t out_size) {
    auto image = std::unique_ptr<CCodImage>(new (std::nothrow) CCodImage);
    if (!image || !image->ReadFile(s, length)) return kFailed;
    // The whole image must be present, since this path has no way to ask for more bytes.
    if (image->CodedSize() > length || !depth_fits(*image)) return kFailed;
    const int32_t need = GetImageDataSize(s, length);
    if (need < 0 || need > out_size) return kFailed;
    CBmpImage bitmap(out, out_size);
    // Tested before the kinds below, so a kind 9 image with transform 100 goes this way, while
    // kind 2 never does.
    if (image->Kind() != 2 && image->Transform() == 100) {
        if (!bitmap.CreateBMP(image.get())) return kFailed;
        return bitmap.colorLossyDecompress(image.get()) ? kDone : kFailed;
    }
    if (image->Kind() == 2 || image->Kind() == 9) {
        if (!bitmap.CreateBMP(image.get())) return kFailed;
        return bitmap.losslessDecompress(image.get()) ? kDone : kFailed;
    }
    // Here the planes are decoded first and converted afterwards, so EndDecompress has to wait
    // until BandTransformation has read them.
    const int ok = image->Transform() == 2 ? image->DecompressLossLess() : image->Decompress();
    if (!ok || !bitmap.CreateBMP(image.get())) {
        image->EndDecompress();
        return kFailed;
    }
    bitmap.BandTransformation(image.get());
    image->EndDecompress();
    return kDone;
}

int32_t CLsDecode::DecodeMemory(const char* s, int32_t length, char* work, int32_t work_size, int palette,
                                int32_t available, int32_t* counter) {
    if (available > length) available = length;
    if (available < 10) return kNeedBytes;
    const int32_t header = int16_t(tvx::load_le16(reinterpret_cast<const uint8_t*>(s + 8)));
    if (available < header) return kNeedBytes;
    auto image = std::unique_ptr<CCodImage>(new (std::nothrow) CCodImage);
    if (!image || !image->ReadFile(s, available)) return kFailed;
    if (image->Kind() == 2 || image->Kind() == 9 || image->Transform() == 100 || image->Transform() == 2)
        return kNotLevelByLevel;
    // Levels run from 0 to GetWaveletLevels() inclusive, one more step than there are wavelet
    // levels.
    const int k = *counter;
    if (k < 0 || k > image->GetWaveletLevels()) return kFailed;
    if (image->CodedSize() > length) return kFailed;
    // A level reaching past the coded size never arrives.
    if (image->LevelStart(k) + image->LevelSize(k) > image->CodedSize()) return kFailed;
    // Asked only after the checks against the coded size, so kNeedBytes is never the answer for a
    // level that cannot arrive. A level at 500 of 300 bytes waits until 800 are available.
    if (image->LevelStart(k) + image->LevelSize(k) > available) return kNeedBytes;
    const int32_t need = GetImageDataSize(s, available, palette);
    if (need < 0 || need > work_size) return kFailed;
    // The planes start at byte 64, behind the headers; LSObj reads them at kBitmapHeaders, so the
    // two values must agree.
    if (!image->Decompress(k, reinterpret_cast<int16_t*>(work + 64), available)) return kFailed;
    CBmpImage bitmap(work, work_size);
    bitmap.CreateBMP(image.get(), k);
    // Advanced only after success, so a call that ran short of bytes repeats the same level.
    ++*counter;
    // With 5 wavelet levels, k = 0 to 4 answer kLevelDone and k = 5 answers kDone.
    return k < image->GetWaveletLevels() ? kLevelDone : kDone;
}
