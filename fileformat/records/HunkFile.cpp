// The hunk reader: typed reads with the end-of-hunk and short-source rules, look-ahead, skipping,
// sub-hunks and views, and the writer side used for memory buffers.
#include "fileformat/records/HunkFile.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/io/File.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/io/PayloadDecoder.h"
#include "fileformat/records/Records.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

using namespace tvx::limits;
using namespace tvx::records;

// The unsigned word of a value's width, on which its little-endian form is built.
template <class T>
using Word = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;

// A value of 2, 4 or 8 bytes from its little-endian bytes, whatever the host's order.
template <class T>
T load_le(const uint8_t* b) {
    Word<T> u = 0;
    for (size_t i = 0; i < sizeof(T); ++i) u = Word<T>(u | Word<T>(b[i]) << (8 * i));
    return std::bit_cast<T>(u);
}

template <class T>
void store_le(uint8_t* b, T v) {
    const auto u = std::bit_cast<Word<T>>(v);
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = uint8_t(u >> (8 * i));
}

// Positions and sizes are 32-bit; sums of them (a child's position handed to its parent, size
// + 1 after a failed tag read) saturate instead of overflowing.
int32_t saturate(int64_t v) {
    if (v > kHunkUnlimited) return kHunkUnlimited;
    if (v < -kHunkUnlimited) return -kHunkUnlimited;
    return int32_t(v);
}

}  // namespace

// ---- construction and closing ----

CTvx_HunkFile::CTvx_HunkFile(CTvx_File* file) {
    root_ = this;
    file_ = file;
    if (file) {
        kind_ = file->GetMode();
        version_ = file->GetVersion();
    }
}

CTvx_HunkFile::CTvx_HunkFile(CTvx_FileBuffer* buffer, bool write) {
    root_ = this;
    buffer_ = buffer;
    kind_ = write ? 1 : 0;
    version_ = kVersion0300;
}

CTvx_HunkFile::CTvx_HunkFile(CTvx_HunkFile* parent) {
    root_ = this;
    if (!parent) {
        size_ = 0;
        return;
    }
    kind_ = parent->kind_;
    version_ = parent->version_;
    int64_t size = 4;
    if (kind_ == 0 || kind_ == 2) {
        int32_t stored = 0;
        parent->Get(stored);
        size = stored;
    }
    // A size read from the file is believed only as far as the parent reaches: a child that
    // claimed more would read the parent's neighbours and, on closing, skip up to 2 GB.
    size_ = int32_t(std::clamp<int64_t>(size, 0, parent->Remaining()));
    source_ = parent;
    parent_ = parent;
    root_ = parent->root_;
    fault_root_ = parent->fault_root_;
    origin_ = parent->GetOffset();
    status_ = root_->status_ != 0 ? root_->status_ : parent->status_;
    lookahead_valid_ = parent->lookahead_valid_;
    lookahead_tag_ = parent->lookahead_tag_;
}

CTvx_HunkFile::CTvx_HunkFile(CTvx_HunkFile* parent, char compressor) {
    root_ = this;
    if (!parent) {
        size_ = 0;
        return;
    }
    // Every view carries the version: the whole-body LZ view of old files must read their
    // NUL-terminated strings and list blocks.
    version_ = parent->version_;
    fault_root_ = parent->fault_root_;
    decompressor_ = tvx::make_payload_decoder(compressor, parent);
    if (decompressor_) {
        offset_source_ = parent;
        return;
    }
    plain_view_ = true;
    kind_ = parent->kind_;
    size_ = parent->Remaining();
    source_ = parent;
    parent_ = parent;
    root_ = parent->root_;
    origin_ = parent->GetOffset();
    status_ = root_->status_ != 0 ? root_->status_ : parent->status_;
    lookahead_valid_ = parent->lookahead_valid_;
    lookahead_tag_ = parent->lookahead_tag_;
    lookahead_own_ = parent->lookahead_own_;
}

CTvx_HunkFile::~CTvx_HunkFile() {
    if (owns_decompressor_) delete decompressor_;
    decompressor_ = nullptr;
    if (parent_) {
        if (kind_ == 1) {
            parent_->position_ = saturate(int64_t(parent_->position_) + position_);
        } else {
            // A record is always consumed whole, however little of it its object read.
            int64_t unread = int64_t(size_) - position_;
            if (unread > 0) {
                int64_t got = discard(unread);
                position_ = saturate(position_ + got);
                if (got < unread) source_short();
            }
            hand_back();
        }
    }
    delete[] ahead_;
}

void CTvx_HunkFile::Fault(tvx::FaultReason reason) const {
    tvx::LoadFault& kept = fault_root_->fault_;
    if (kept || reason == tvx::FaultReason::kNone) return;
    kept = tvx::LoadFault{reason, fault_root_->record_tag_, GetOffset()};
}

void CTvx_HunkFile::source_short() {
    status_ = -1;
    // Bytes that come through a decoder (this view's own, or one that a hunk nested in it reads
    // through) fell short because the decoded data did.
    for (const CTvx_HunkFile* h = this; h; h = h->source_) {
        if (h->decompressor_) {
            Fault(tvx::FaultReason::kCompressedEnded);
            return;
        }
    }
    const tvx::LoadFault at{tvx::FaultReason::kSourceEnded, fault_root_->record_tag_, GetOffset()};
    if (!fault_root_->cut_) fault_root_->cut_ = at;
    if (!fault_root_->fault_) fault_root_->fault_ = at;
}

int64_t CTvx_HunkFile::GetOffset() const {
    if (offset_source_) return offset_source_->GetOffset();
    const int64_t at = origin_ + position_;
    return file_ ? file_->FileOffsetOf(at) : at;
}

void CTvx_HunkFile::hand_back() {
    CTvx_HunkFile* p = parent_;
    p->lookahead_tag_ = lookahead_tag_;
    if (plain_view_) {
        // A plain view reads the parent's own bytes, so whatever tag it holds is the parent's.
        p->lookahead_valid_ = lookahead_valid_;
        p->lookahead_own_ = lookahead_own_;
    } else if (!(lookahead_valid_ && !lookahead_own_)) {
        // A tag read from the sub-hunk's own bytes (a loader stopping at its record's "END ")
        // belongs to the record: handed up, it would end the enclosing list too.
        p->lookahead_valid_ = false;
        p->lookahead_own_ = false;
    }
    // Otherwise the sub-hunk still holds the tag it inherited, untouched: the parent keeps it.
    p->position_ = saturate(int64_t(p->position_) + position_);
    // The end of a hunk stays inside it; a source failure travels up.
    if (status_ != 1) p->status_ = status_;
}

// ---- raw bytes ----

int32_t CTvx_HunkFile::source_read(void* dest, int32_t n) {
    int32_t got = 0;
    if (file_)
        got = file_->Read(dest, 1, n);
    else if (buffer_)
        got = buffer_->Read(static_cast<unsigned char*>(dest), n);
    else if (decompressor_)
        got = decompressor_->Read(static_cast<unsigned char*>(dest), n);
    else if (source_)
        got = source_->RRead(dest, n);
    return std::clamp(got, 0, n);
}

int32_t CTvx_HunkFile::RRead(void* dest, int32_t n) {
    if (!dest || n <= 0) return 0;
    auto* d = static_cast<uint8_t*>(dest);
    int32_t got = 0;
    if (ahead_pos_ < ahead_len_) {
        got = std::min(n, ahead_len_ - ahead_pos_);
        std::memcpy(d, ahead_ + ahead_pos_, size_t(got));
        ahead_pos_ += got;
        if (got == n) return n;
    }
    return got + source_read(d + got, n - got);
}

int32_t CTvx_HunkFile::RWrite(const void* src, int32_t n) {
    if (!src || n <= 0) return 0;
    int32_t got = 0;
    if (buffer_)
        got = buffer_->Write(static_cast<const unsigned char*>(src), n);
    else if (source_)
        got = source_->RWrite(src, n);
    return std::clamp(got, 0, n);
}

bool CTvx_HunkFile::decide_exact_type() {
    exact_type_ = typeid(*this) == typeid(CTvx_HunkFile) ? 1 : 0;
    return exact_type_ == 1;
}

bool CTvx_HunkFile::decide_read_ahead() {
    // Only hunks whose close consumes their whole size (those with a parent link), and only
    // when RRead is this class's own, which serves the read-ahead first.
    bool ok = parent_ && kind_ != 1 && size_ >= kHunkReadAheadMinSize && exact_type();
    if (ok) {
        ahead_cap_ = std::min(size_, kHunkReadAhead);
        ahead_ = new uint8_t[size_t(ahead_cap_)];
    }
    ahead_allowed_ = ok ? 1 : 0;
    return ok;
}

int32_t CTvx_HunkFile::fetch(uint8_t* dest, int32_t n) {
    if (n <= 0) return 0;
    int32_t got = 0;
    if (ahead_pos_ < ahead_len_) {
        got = std::min(n, ahead_len_ - ahead_pos_);
        std::memcpy(dest, ahead_ + ahead_pos_, size_t(got));
        ahead_pos_ += got;
        if (got == n) return n;
    }
    int32_t want = n - got;
    if (may_read_ahead() && want <= ahead_cap_ / 2) {
        // Never beyond this hunk's size: those bytes are the parent's.
        int64_t room = int64_t(size_) - position_ - got;
        if (room > want) {
            int32_t fill = int32_t(std::min<int64_t>(room, ahead_cap_));
            ahead_pos_ = ahead_len_ = 0;
            int32_t came = source_read(ahead_, fill);
            int32_t k = std::min(want, came);
            std::memcpy(dest + got, ahead_, size_t(k));
            ahead_pos_ = k;
            ahead_len_ = came;
            return got + k;
        }
    }
    return got + RRead(dest + got, want);
}

int64_t CTvx_HunkFile::discard(int64_t n) {
    uint8_t scratch[kHunkPiece];
    int64_t done = 0;
    while (done < n) {
        int32_t piece = int32_t(std::min<int64_t>(n - done, kHunkPiece));
        int32_t got = std::clamp(RRead(scratch, piece), 0, piece);
        done += got;
        if (got < piece) break;
    }
    return done;
}

int32_t CTvx_HunkFile::Remaining() const {
    int64_t r = int64_t(size_) - position_;
    return r > 0 ? int32_t(r) : 0;
}

// ---- reading ----

int32_t CTvx_HunkFile::scalar_slow(uint8_t* dest, int32_t w) {
    if (status_ != 0) {
        std::memset(dest, 0, size_t(w));
        return 0;
    }
    int64_t r = int64_t(size_) - position_;
    int32_t ask = w;
    if (r < w) {
        // The bytes that remain are consumed although the value will be 0.
        status_ = 1;
        ask = int32_t(std::max<int64_t>(r, 0));
    }
    if (ask <= 0) {
        status_ = 1;
        std::memset(dest, 0, size_t(w));
        return 0;
    }
    int32_t got = fetch(dest, ask);
    position_ += got;
    if (got < ask) source_short();
    if (got < w) std::memset(dest + got, 0, size_t(w - got));
    return got;
}

int32_t CTvx_HunkFile::get_byte_slow(unsigned char& v) {
    // Without read-ahead, the byte is asked of the source directly: the scalar rule for one
    // byte that is there, without the detours.
    if (status_ == 0 && position_ < size_ && ahead_pos_ >= ahead_len_ && !may_read_ahead() &&
        exact_type()) {
        uint8_t b = 0;
        if (source_read(&b, 1) == 1) {
            ++position_;
            v = b;
            return 1;
        }
        source_short();
        v = 0;
        return 0;
    }
    uint8_t b = 0;
    int32_t got = scalar_slow(&b, 1);
    v = b;
    return got;
}

int32_t CTvx_HunkFile::Get(char& v) {
    uint8_t b;
    int32_t got = scalar(&b, 1);
    v = char(b);
    return got;
}

int32_t CTvx_HunkFile::Get(signed char& v) {
    uint8_t b;
    int32_t got = scalar(&b, 1);
    v = static_cast<signed char>(b);
    return got;
}

int32_t CTvx_HunkFile::Get(bool& v) {
    uint8_t b;
    int32_t got = scalar(&b, 1);
    v = b != 0;
    return got;
}

template <class T>
int32_t CTvx_HunkFile::get_le(T& v) {
    uint8_t b[sizeof(T)];
    const bool ok = scalar(b, int32_t(sizeof(T))) == int32_t(sizeof(T));
    v = ok ? load_le<T>(b) : T{};
    return ok ? 1 : 0;
}

int32_t CTvx_HunkFile::Get(int16_t& v) { return get_le(v); }
int32_t CTvx_HunkFile::Get(uint16_t& v) { return get_le(v); }
int32_t CTvx_HunkFile::Get(int32_t& v) { return get_le(v); }
int32_t CTvx_HunkFile::Get(uint32_t& v) { return get_le(v); }
int32_t CTvx_HunkFile::Get(float& v) { return get_le(v); }
int32_t CTvx_HunkFile::Get(double& v) { return get_le(v); }

int32_t CTvx_HunkFile::Get(void* dest, int32_t n) {
    // A negative count (a corrupt length) must not zero-fill the caller's memory; a count of 0
    // is no read at all and does not mark the end of the hunk.
    if (!dest || n <= 0) return 0;
    return scalar(static_cast<uint8_t*>(dest), n);
}

// Arrays are read in one piece and decoded in place. This is the element-by-element rule in
// bulk: complete elements while they fit, the remaining bytes of a partial element consumed
// with status 1, and every element from the first incomplete one on set to 0.
template <class T, int W>
int32_t CTvx_HunkFile::get_array(T* dest, int32_t n) {
    static_assert(sizeof(T) == W);
    if (!dest || n <= 0) return 0;
    auto* bytes = reinterpret_cast<uint8_t*>(dest);
    const int64_t total = int64_t(n) * W;
    if (status_ != 0) {
        std::memset(bytes, 0, size_t(total));
        return 0;
    }
    const int64_t avail = std::max<int64_t>(int64_t(size_) - position_, 0);
    const int64_t full = std::min<int64_t>(n, avail / W);
    int64_t want = full * W;
    if (full < n) {
        status_ = 1;
        want = avail;
    }
    int32_t got = want > 0 ? fetch(bytes, int32_t(want)) : 0;
    position_ += got;
    if (got < want) source_short();
    const int64_t complete = std::min<int64_t>(full, got / W);
    std::memset(bytes + complete * W, 0, size_t(total - complete * W));
    if constexpr (std::endian::native != std::endian::little) {
        for (int64_t i = 0; i < complete; ++i) dest[i] = load_le<T>(bytes + i * W);
    }
    return int32_t(complete);
}

int32_t CTvx_HunkFile::Get(int16_t* dest, int32_t n) { return get_array<int16_t, 2>(dest, n); }
int32_t CTvx_HunkFile::Get(uint16_t* dest, int32_t n) { return get_array<uint16_t, 2>(dest, n); }
int32_t CTvx_HunkFile::Get(int32_t* dest, int32_t n) { return get_array<int32_t, 4>(dest, n); }
int32_t CTvx_HunkFile::Get(uint32_t* dest, int32_t n) { return get_array<uint32_t, 4>(dest, n); }
int32_t CTvx_HunkFile::Get(float* dest, int32_t n) { return get_array<float, 4>(dest, n); }
int32_t CTvx_HunkFile::Get(double* dest, int32_t n) { return get_array<double, 8>(dest, n); }

int32_t CTvx_HunkFile::Get(char*& s) {
    s = nullptr;
    if (version_ == kVersion0100) {
        char kept[kHunkNulStringCap];
        int32_t len = 0;
        for (;;) {
            char c = 0;
            Get(c);  // a failed read leaves 0, which ends the string
            if (c == 0) break;
            if (len < kHunkNulStringCap) kept[len++] = c;
        }
        if (len == 0) return 0;
        s = new char[size_t(len) + 1];
        std::memcpy(s, kept, size_t(len));
        s[len] = 0;
        return len;
    }
    int32_t len = 0;
    if (Get(len) != 1 || len <= 0) return 0;
    // The missing bytes of a string longer than its hunk would be zeros: the characters end
    // where the data ends, so only the bytes that are there are allocated.
    int64_t target = len;
    int64_t r = std::max<int64_t>(int64_t(size_) - position_, 0);
    if (r < target) {
        status_ = 1;
        target = r;
    }
    if (target <= 0) return 0;
    int64_t got = 0;
    if (target <= kHunkStringPiece) {
        s = new char[size_t(target) + 1];
        got = fetch(reinterpret_cast<uint8_t*>(s), int32_t(target));
    } else {
        // A large length (even in a sized hunk: the size may be a lie in a short file) costs
        // memory only as the bytes really come.
        std::vector<char> acc;
        while (got < target) {
            int32_t piece = int32_t(std::min<int64_t>(target - got, kHunkStringPiece));
            acc.resize(size_t(got) + size_t(piece));
            int32_t came = fetch(reinterpret_cast<uint8_t*>(acc.data() + got), piece);
            got += came;
            if (came < piece) break;
        }
        if (got > 0) {
            s = new char[size_t(got) + 1];
            std::memcpy(s, acc.data(), size_t(got));
        }
    }
    position_ = saturate(position_ + got);
    if (got < target) source_short();
    if (got == 0) {
        delete[] s;
        s = nullptr;
        return 0;
    }
    s[got] = 0;
    return int32_t(got);
}

int32_t CTvx_HunkFile::Get(std::string& s) {
    char* p = nullptr;
    int32_t n = Get(p);
    if (p)
        s.assign(p, size_t(n));
    else
        s.clear();
    delete[] p;
    return n;
}

// ---- tags and skipping ----

uint32_t CTvx_HunkFile::PeekType() {
    if (lookahead_valid_) return lookahead_tag_;
    if (int64_t(position_) + 4 > size_) return kEndTag;
    uint8_t b[4];
    if (fetch(b, 4) < 4) return kEndTag;  // a failed read is not counted in the position
    lookahead_tag_ = tvx::load_le32(b);
    position_ += 4;
    lookahead_valid_ = true;
    lookahead_own_ = true;
    return lookahead_tag_;
}

bool CTvx_HunkFile::IsHunkType(uint32_t tag) {
    if (!lookahead_valid_) {
        if (int64_t(size_) - position_ < 4) return false;
        uint8_t b[4];
        if (fetch(b, 4) < 4) {
            position_ = saturate(int64_t(size_) + 1);
            return false;
        }
        lookahead_tag_ = tvx::load_le32(b);
        position_ += 4;
        lookahead_valid_ = true;
        lookahead_own_ = true;
    }
    if (lookahead_tag_ != tag) return false;
    lookahead_valid_ = false;
    lookahead_own_ = false;
    return true;
}

uint32_t CTvx_HunkFile::SkipType() {
    lookahead_valid_ = false;
    lookahead_own_ = false;
    return lookahead_tag_;
}

void CTvx_HunkFile::SkipHunk() {
    lookahead_valid_ = false;
    lookahead_own_ = false;
    int32_t n = 0;
    Get(n);
    // Clamped to what remains of this hunk: a larger stored size must not skip the parent's data.
    int64_t skip = std::clamp<int64_t>(n, 0, Remaining());
    if (skip == 0) return;
    int64_t got = discard(skip);
    position_ = saturate(position_ + got);
    if (got < skip) source_short();
}

// ---- writing ----

void CTvx_HunkFile::write_piece(const uint8_t* src, int32_t n) {
    if (n <= 0) return;
    if (status_ != 0 || (root_ && root_->status_ != 0)) return;
    int32_t got = RWrite(src, n);
    position_ = saturate(int64_t(position_) + got);
    if (got < n) status_ = -1;
}

void CTvx_HunkFile::Put(char v) {
    uint8_t b = uint8_t(v);
    write_piece(&b, 1);
}

void CTvx_HunkFile::Put(bool v) {
    uint8_t b = v ? 1 : 0;
    write_piece(&b, 1);
}

void CTvx_HunkFile::Put(unsigned char v) { write_piece(&v, 1); }

template <class T>
void CTvx_HunkFile::put_le(T v) {
    uint8_t b[sizeof(T)];
    store_le(b, v);
    write_piece(b, int32_t(sizeof(T)));
}

template <class T>
void CTvx_HunkFile::put_le(const T* src, int32_t n) {
    for (int32_t i = 0; src && i < n; ++i) put_le(src[i]);
}

void CTvx_HunkFile::Put(int16_t v) { put_le(v); }
void CTvx_HunkFile::Put(uint16_t v) { put_le(v); }
void CTvx_HunkFile::Put(int32_t v) { put_le(v); }
void CTvx_HunkFile::Put(uint32_t v) { put_le(v); }
void CTvx_HunkFile::Put(float v) { put_le(v); }
void CTvx_HunkFile::Put(double v) { put_le(v); }

void CTvx_HunkFile::Put(const void* src, int32_t n) {
    if (!src || n <= 0) return;
    auto* p = static_cast<const uint8_t*>(src);
    for (int32_t done = 0; done < n;) {
        int32_t piece = std::min(n - done, kHunkPiece);
        write_piece(p + done, piece);
        if (status_ != 0) return;
        done += piece;
    }
}

void CTvx_HunkFile::Put(const char* s) {
    int32_t len = s ? int32_t(strnlen(s, size_t(kHunkUnlimited))) : 0;
    Put(len);
    if (len > 0) Put(static_cast<const void*>(s), len);
}

void CTvx_HunkFile::Put(const int16_t* src, int32_t n) { put_le(src, n); }
void CTvx_HunkFile::Put(const uint16_t* src, int32_t n) { put_le(src, n); }
void CTvx_HunkFile::Put(const int32_t* src, int32_t n) { put_le(src, n); }
void CTvx_HunkFile::Put(const uint32_t* src, int32_t n) { put_le(src, n); }
void CTvx_HunkFile::Put(const float* src, int32_t n) { put_le(src, n); }
void CTvx_HunkFile::Put(const double* src, int32_t n) { put_le(src, n); }
