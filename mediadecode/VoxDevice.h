// The byte endpoints of the speech and audio decoder drivers: a reader over the rest of a sound
// record (with the short history the SC driver steps back into), a writer of the temporary wave
// file, and the raw and wave file forms the drivers were built with.
#pragma once

#include "mediadecode/Limits.h"
#include "mediadecode/WaveFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>

class CTvx_HunkFile;
class CTvx_Stream;

class SWvoxdevice {
public:
    // What the endpoint reads or writes.
    static constexpr uint8_t kModeWave = 0;
    static constexpr uint8_t kModeHunk = 1;
    static constexpr uint8_t kModeRaw = 2;

    // Mode 1 over the current position of a hunk; the error flag is set for no hunk. No history
    // until setmemory.
    SWvoxdevice(CTvx_HunkFile* hunk, bool writing, bool* error);
    // Mode 0 (wave file) or 2 (raw file) on a path. Mode 0 writing builds and writes the 46-byte
    // header from the description; mode 0 reading accepts only a header of that layout with 1 or
    // 2 channels of 8 or 16 bits and copies its description out; mode 2 keeps the description.
    SWvoxdevice(const char* path, bool writing, bool* error, tWaveHeader* header, uint8_t mode);
    // Mode 0 writing into a file the caller has already created (the sound codecs create theirs
    // exclusively inside the world's folder); the endpoint takes the file and closes it.
    SWvoxdevice(std::FILE* adopted, bool* error, const tWaveHeader* header);
    // Finishes and closes a written wave file; closes every other file.
    ~SWvoxdevice();
    SWvoxdevice(const SWvoxdevice&) = delete;
    SWvoxdevice& operator=(const SWvoxdevice&) = delete;

    // Output endpoints only (false otherwise). Mode 0 with 16 bits writes length / 2 samples
    // little-endian; with 8 bits, the bytes. Without a file the bytes are dropped. A wave file that
    // takes fewer bytes answers false: the drivers stop there, as its output is spent.
    bool put(const void* data, uint32_t length);
    // Input endpoints only (false otherwise). Up to `length` bytes into the buffer; `count` is
    // how many. With a history, a read that meets the end of the hunk answers false with a count
    // of 0, and the bytes it placed before stay in the buffer: lastplaced() tells how many. With
    // `widen` (file modes), each byte read becomes a 16-bit sample b × 257 − 32768.
    bool get(void* buffer, uint32_t length, uint32_t* count, bool widen);
    // Bytes the latest get placed in the buffer, whatever it reported.
    uint32_t lastplaced() const { return placed_; }
    // Mode 1 input only: keep the last n bytes read (at most the history's fixed size).
    void setmemory(int32_t n);
    // With −k, the next get first re-delivers the last min(k, bytes held) bytes read; 0 or a
    // positive argument changes nothing.
    void seek(int32_t offset);
    // One byte into the history as if it had been read.
    void appendmemory(uint8_t byte);
    // File modes: moves the next piece of the file into the read stream; false once the file has
    // ended (the stream is then marked at its end).
    bool fillstreamin();

    uint8_t getmode() const { return mode_; }
    bool iswriting() const { return writing_; }
    const tWaveHeader& getdescription() const { return description_; }
    // Mode 0 reading: 1 mono 8-bit, 2 stereo 8-bit, 3 mono 16-bit, 4 stereo 16-bit.
    int32_t getsamplelayout() const { return layout_; }

private:
    void open_wave_output(std::FILE* file, bool* error);
    bool open_wave_input(const char* path);
    uint32_t read_history(uint8_t* out, uint32_t length, bool* ended);
    uint32_t read_stream(uint8_t* out, uint32_t length);
    void remember(uint8_t byte);

    uint8_t mode_ = kModeHunk;
    CTvx_HunkFile* hunk_ = nullptr;
    bool writing_ = false;
    // The history: a ring of the last bytes read, oldest at `history_start_`; the last
    // `history_pending_` of them are re-delivered by the next get.
    uint8_t history_[tvx::mediadecode::kVoxHistoryBytes] = {};
    int32_t history_start_ = 0;
    int32_t history_held_ = 0;
    int32_t history_pending_ = 0;
    int32_t history_capacity_ = 0;
    std::unique_ptr<CTvx_Stream> stream_;
    // Bytes written into the read stream and not yet taken from it: the stream waits for data
    // it has not got, so it is only asked for what is there.
    int64_t stream_buffered_ = 0;
    bool stream_ended_ = false;
    std::FILE* raw_ = nullptr;
    int32_t layout_ = 0;
    std::FILE* wave_in_ = nullptr;
    std::FILE* wave_out_ = nullptr;
    std::unique_ptr<RIFFFileHeader> header_;
    tWaveHeader description_;
    uint32_t placed_ = 0;
};
