// The cursor through which every loader reads its record: typed little-endian values, strings,
// one-tag look-ahead, skipping, nested sized sub-hunks and decompressing views.
#pragma once

#include "fileformat/Limits.h"
#include "fileformat/records/LoadFault.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class CTvx_File;
class CTvx_FileBuffer;
class CTvx_PayloadDecoder;
struct HunkFileTestAccess;

class CTvx_HunkFile {
public:
    // Top reader of a world file: unlimited size, kind = the file's mode, version = the file's.
    explicit CTvx_HunkFile(CTvx_File* file);
    // Reader (write = false) or writer (write = true) over a memory buffer; version "0300".
    CTvx_HunkFile(CTvx_FileBuffer* buffer, bool write);
    // Sized sub-hunk of a reading parent (its 32-bit size is read from the parent).
    explicit CTvx_HunkFile(CTvx_HunkFile* parent);
    // View of the rest of the parent: 1 LZ, 2 RLE32, 3 RLE8 over LZ, anything else plain.
    CTvx_HunkFile(CTvx_HunkFile* parent, char compressor);

    CTvx_HunkFile(const CTvx_HunkFile&) = delete;
    CTvx_HunkFile& operator=(const CTvx_HunkFile&) = delete;

    // Raw byte delivery from the byte source; does not move this hunk's position.
    virtual int32_t RRead(void* dest, int32_t n);
    // Raw byte acceptance into the byte sink.
    virtual int32_t RWrite(const void* src, int32_t n);
    // Closing: consumes what is left of a sized hunk and hands position, look-ahead and status
    // back to the parent.
    virtual ~CTvx_HunkFile();

    int32_t Get(char& v);
    int32_t Get(unsigned char& v) {
        // The decoders take their input here one byte at a time.
        if (status_ == 0 && ahead_pos_ < ahead_len_) {
            v = ahead_[ahead_pos_++];
            ++position_;
            return 1;
        }
        return get_byte_slow(v);
    }
    int32_t Get(signed char& v);
    int32_t Get(bool& v);
    int32_t Get(int16_t& v);
    int32_t Get(uint16_t& v);
    int32_t Get(int32_t& v);
    int32_t Get(uint32_t& v);
    int32_t Get(float& v);
    int32_t Get(double& v);
    // Up to n bytes; answers the bytes read. The rest of the n bytes are set to 0 whatever
    // stopped the read: the end of this hunk (status 1; the bytes that remain are consumed), the
    // byte source delivering fewer than asked, as a file or stream cut short does (status -1 and
    // the fault noted; the bytes that came are consumed), or a status already set (nothing read).
    // So all n bytes of `dest` are written, and only the first answer-many came from the file:
    // a caller that judges the bytes looks at those alone. n <= 0 reads and writes nothing.
    int32_t Get(void* dest, int32_t n);
    int32_t Get(int16_t* dest, int32_t n);
    int32_t Get(uint16_t* dest, int32_t n);
    int32_t Get(int32_t* dest, int32_t n);
    int32_t Get(uint32_t* dest, int32_t n);
    int32_t Get(float* dest, int32_t n);
    int32_t Get(double* dest, int32_t n);
    // A string: a new[] heap copy the caller owns (delete[]), or null for an empty string.
    int32_t Get(char*& s);
    // The same string as a std::string ("" for a null string); answers its length.
    int32_t Get(std::string& s);

    uint32_t PeekType();
    bool IsHunkType(uint32_t tag);
    uint32_t SkipType();
    void SkipHunk();

    // The bytes that one-byte Gets would deliver next, straight from the read-ahead, for a decoder
    // that takes its input a byte at a time: it reads them through `bytes` and then tells Consume
    // how many it took, before anything else reads this hunk. Answers 0 (and leaves `bytes`) while
    // the status is not 0 or no read-ahead is held; a Get then serves the next byte and may fill
    // the read-ahead again.
    int32_t Borrow(const uint8_t*& bytes) const {
        if (status_ != 0 || ahead_pos_ >= ahead_len_) return 0;
        bytes = ahead_ + ahead_pos_;
        return ahead_len_ - ahead_pos_;
    }
    // Takes k (0 to what Borrow answered) of the borrowed bytes, as k one-byte Gets would.
    void Consume(int32_t k) {
        ahead_pos_ += k;
        position_ += k;
    }

    int32_t IsError() const { return status_; }
    // The first fault met anywhere in this hunk's nest, kept by the nest's top reader as zlib
    // keeps its message: a source that came up short, or what a reader notes with Fault.
    const tvx::LoadFault& GetFault() const { return fault_root_->fault_; }
    // The first time the byte source itself came up short in this nest (a file or stream cut),
    // kept apart from refusals inside records, which a load may survive: a load that fails for
    // a cut names the cut even after such a refusal.
    const tvx::LoadFault& GetCut() const { return fault_root_->cut_; }
    // Notes a fault at the byte this hunk reads next, unless the nest has one already. Const, as
    // a check that only asks (Fits) notes its refusal too; the fault lives in the nest's top.
    void Fault(tvx::FaultReason reason) const;
    // The record the nest is reading now, which a fault names (0: between records).
    void SetRecordTag(uint32_t tag) { fault_root_->record_tag_ = tag; }
    // The byte of the file (or buffer) this hunk reads next; a decompressing view answers where
    // its decoder has got to in the compressed bytes.
    int64_t GetOffset() const;
    int32_t GetSize() const { return size_; }
    int32_t GetPosition() const { return position_; }
    int32_t GetKind() const { return kind_; }
    uint32_t GetVersion() const { return version_; }
    void SetVersion(uint32_t v) { version_ = v; }
    // Bytes left in this hunk (size - position, never negative).
    int32_t Remaining() const;
    // Whether a count from the file may size memory or a loop: n not negative, not above `cap`,
    // and n values of `bytes_each` bytes no more than the bytes left in this hunk. A view with no
    // size of its own (a decompressing one) bounds only by the cap: its readers must still take
    // values piece by piece, so that memory grows only as bytes arrive.
    // A refusal is noted as the nest's fault.
    bool Fits(int64_t n, int64_t bytes_each, int64_t cap) const {
        if (n >= 0 && n <= cap && (bytes_each <= 0 || n <= Remaining() / bytes_each)) return true;
        Fault(tvx::FaultReason::kCountOverLimit);
        return false;
    }
    // Reads a 32-bit count into n (0 when its bytes are not there, as Get gives it) and answers
    // whether it Fits; n holds the value either way.
    bool GetCount(int32_t& n, int64_t bytes_each, int64_t cap) {
        Get(n);
        return Fits(n, bytes_each, cap);
    }

    // Appends n values (bytes, or words that the array Gets read) to `out` a piece at a time, so
    // that memory grows only as far as bytes really arrive, whatever n claims: a decompressing
    // view, which has no size to check a count against, then costs no more than what it yields.
    // Before each piece `admit` is asked with the bytes the piece adds; a refusal stops there.
    // Answers whether all n came: false at a refusal, at a negative n, or at the first piece the
    // reader could not fill (the values that did arrive stay; the reader is then in error).
    template <class T, class Admit>
    bool GetValues(std::vector<T>& out, int64_t n, Admit&& admit) {
        if (n < 0) return false;
        for (int64_t left = n; left > 0;) {
            const int32_t piece = int32_t(left < kValuePiece / int64_t(sizeof(T)) ? left : kValuePiece / int64_t(sizeof(T)));
            if (status_ != 0 || !admit(uint64_t(piece) * sizeof(T))) return false;
            const size_t at = out.size();
            out.resize(at + size_t(piece));
            int32_t got = 0;
            if constexpr (sizeof(T) == 1)
                got = Get(static_cast<void*>(out.data() + at), piece);
            else
                got = Get(out.data() + at, piece);
            if (status_ != 0 || got < piece) {
                // Only the whole values that came stay.
                out.resize(at + size_t(got > 0 && got <= piece ? got : 0));
                return false;
            }
            left -= piece;
        }
        return true;
    }
    template <class T>
    bool GetValues(std::vector<T>& out, int64_t n) {
        return GetValues(out, n, [](uint64_t) { return true; });
    }

    // Writing into a memory buffer.
    void Put(char v);
    void Put(bool v);
    void Put(unsigned char v);
    void Put(int16_t v);
    void Put(uint16_t v);
    void Put(int32_t v);
    void Put(uint32_t v);
    void Put(float v);
    void Put(double v);
    void Put(const void* src, int32_t n);
    void Put(const char* s);
    void Put(const int16_t* src, int32_t n);
    void Put(const uint16_t* src, int32_t n);
    void Put(const int32_t* src, int32_t n);
    void Put(const uint32_t* src, int32_t n);
    void Put(const float* src, int32_t n);
    void Put(const double* src, int32_t n);

private:
    friend struct HunkFileTestAccess;

    static constexpr int64_t kValuePiece = tvx::limits::kHunkValuePiece;

    // The scalar rule for w >= 1 bytes: answers the bytes read, zero-fills the rest of the w.
    int32_t scalar(uint8_t* dest, int32_t w) {
        if (status_ == 0 && ahead_len_ - ahead_pos_ >= w) {
            std::memcpy(dest, ahead_ + ahead_pos_, size_t(w));
            ahead_pos_ += w;
            position_ += w;
            return w;
        }
        return scalar_slow(dest, w);
    }
    int32_t scalar_slow(uint8_t* dest, int32_t w);
    // One value of 2, 4 or 8 bytes in little-endian order (answers 1, or 0 and a zero value).
    template <class T>
    int32_t get_le(T& v);
    template <class T>
    void put_le(T v);
    template <class T>
    void put_le(const T* src, int32_t n);
    int32_t get_byte_slow(unsigned char& v);
    template <class T, int W>
    int32_t get_array(T* dest, int32_t n);
    // This hunk's own bytes, read-ahead first; does not move the position.
    int32_t fetch(uint8_t* dest, int32_t n);
    // Raw bytes from the byte source, bypassing the read-ahead.
    int32_t source_read(void* dest, int32_t n);
    // Reads and drops up to n bytes; answers how many came.
    int64_t discard(int64_t n);
    bool may_read_ahead() { return ahead_allowed_ > 0 || (ahead_allowed_ < 0 && decide_read_ahead()); }
    bool decide_read_ahead();
    // RRead is this class's own (not overridden), so the source may be asked directly.
    bool exact_type() { return exact_type_ > 0 || (exact_type_ < 0 && decide_exact_type()); }
    bool decide_exact_type();
    void write_piece(const uint8_t* src, int32_t n);
    void hand_back();
    // The source delivered fewer bytes than asked: status -1, and the fault noted. Bytes read
    // through a decompressing view came up short because its compressed data did (a cut file
    // under it has been noted already, by the hunk the decoder reads).
    void source_short();

    bool owns_decompressor_ = true;
    bool lookahead_valid_ = false;
    uint32_t lookahead_tag_ = 0;
    // The look-ahead tag was read from this hunk's own bytes (not inherited from the parent).
    bool lookahead_own_ = false;
    bool plain_view_ = false;
    int32_t status_ = 0;
    int32_t position_ = 0;
    int32_t kind_ = 0;
    int32_t size_ = tvx::limits::kHunkUnlimited;
    CTvx_HunkFile* parent_ = nullptr;
    CTvx_HunkFile* root_ = nullptr;
    CTvx_File* file_ = nullptr;
    CTvx_FileBuffer* buffer_ = nullptr;
    CTvx_PayloadDecoder* decompressor_ = nullptr;
    CTvx_HunkFile* source_ = nullptr;
    uint32_t version_ = 0;

    // Faults: kept by the top reader of the nest (a decompressing view hands its own to the nest
    // it reads from), with the record then being read.
    tvx::LoadFault fault_;
    tvx::LoadFault cut_;
    uint32_t record_tag_ = 0;
    CTvx_HunkFile* fault_root_ = this;
    // Where this hunk's position 0 lies in the file; a decompressing view asks its parent.
    int64_t origin_ = 0;
    const CTvx_HunkFile* offset_source_ = nullptr;

    // Read-ahead of a hunk with a parent link: bytes taken from the source but not yet counted
    // in the position. They always lie inside this hunk's size, and closing the hunk consumes
    // the rest of that size anyway, so reading them early is invisible to every caller: the
    // parent is not read while the hunk is open, and the position and status of this hunk move
    // exactly as if each byte were fetched when it is read.
    uint8_t* ahead_ = nullptr;
    int32_t ahead_pos_ = 0;
    int32_t ahead_len_ = 0;
    int32_t ahead_cap_ = 0;
    int8_t ahead_allowed_ = -1;  // -1 not yet decided
    int8_t exact_type_ = -1;
};
