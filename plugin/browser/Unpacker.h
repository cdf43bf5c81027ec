// Unpackers: where the bytes of one stream go. Each checks the 8-byte world header on the way in
// and judges it once; the world unpacker buffers a main world in a download pipe and loads it in
// one piece at the end, the sub-world unpacker hands its bytes to the world's sub-world download.
#pragma once

#include "fileformat/io/Stream.h"

#include <cstdint>

class TvxPBrowser;
class TvxPWorld;

class TvxPUnpacker {
public:
    // What the header says.
    enum EHeaderInfo : int32_t {
        kHeaderAccepted = 0,       // a current world, or not enough bytes yet
        kHeaderNotWorld = 1,       // the magic is wrong
        kHeaderVersion1 = 2,       // a version-1 world
        kHeaderNewerMinor = 3,     // a newer minor version
        kHeaderNewerMajor = 4,     // a newer major version
    };

    TvxPUnpacker() = default;
    TvxPUnpacker(const TvxPUnpacker&) = delete;
    TvxPUnpacker& operator=(const TvxPUnpacker&) = delete;
    virtual ~TvxPUnpacker() = default;

    // Takes one write; false refuses it (nothing of it is kept).
    virtual bool SendStream(const char* data, int32_t length) = 0;
    virtual void EndStream() = 0;
    virtual void StopStream() = 0;
    // Loads what the stream brought.
    virtual void Unpack() = 0;
    // Whether a stopped stream is still unpacked, so that what it began is cleaned up.
    virtual bool UnpackAfterStop() const { return false; }

    // Collects the header. The first write that takes the total past 8 bytes classifies it, and
    // every write after that answers 0; a write that only fills the buffer answers 0 too, so a
    // stream of exactly 8 bytes is never classified.
    EHeaderInfo IdentifyHeader(const char* data, int32_t length);
    bool IsIdentified() const { return identified_; }
    // Bytes accepted so far.
    int64_t GetBufferedBytes() const { return buffered_; }
    // The stream's length as the browser gives it; 0 when it gives none.
    void SetStreamLength(uint32_t length) { streamlength_ = length; }
    uint32_t GetStreamLength() const { return streamlength_; }

protected:
    // Counts an accepted write; false when it would take the stream past its cap.
    bool Admit(int32_t length);

private:
    unsigned char header_[8] = {};
    bool identified_ = false;
    int32_t headercount_ = 0;
    int64_t buffered_ = 0;
    uint32_t streamlength_ = 0;
};

// A main world: its bytes wait in the pipe until the stream ends, then the world loads from it.
// While they arrive, the world's progress bar shows the bytes so far over the stream's length,
// where the browser gives one and the page leaves the bar on.
class TvxPWorldUnpacker : public TvxPUnpacker {
public:
    explicit TvxPWorldUnpacker(TvxPBrowser& player);
    // A world dropped while it arrives (a sub-world's stream took its place) takes its bar along.
    ~TvxPWorldUnpacker() override { end_arrival(); }

    bool SendStream(const char* data, int32_t length) override;
    void EndStream() override { pipe_.SetEof(true); }
    void StopStream() override;
    // Out of memory inside the load marks the world -11 before it passes on.
    void Unpack() override;

    // Accept (true) or refuse a header, with the dialogs and signals its kind asks for.
    bool CheckHeaderInfo(EHeaderInfo info);
    CTvx_Stream& GetPipe() { return pipe_; }

private:
    // Stops the stream and aborts the load.
    void abort_load();
    // The bar at the bytes so far, or taken away.
    void show_arrival();
    void end_arrival();

    TvxPBrowser& player_;
    TvxPWorld* world_;
    CTvx_Stream pipe_;
};

// A sub-world: every accepted byte goes to the world's sub-world download at once.
class TvxPSubWorldUnpacker : public TvxPUnpacker {
public:
    // Prepares the world's sub-world download.
    explicit TvxPSubWorldUnpacker(TvxPBrowser& player);

    bool SendStream(const char* data, int32_t length) override;
    void EndStream() override;
    void StopStream() override;
    // Merges the sub-world, or cleans up a stopped download; then the download asks for the next.
    void Unpack() override;
    // A stopped download that is never unpacked would hold the sub-world queue for good.
    bool UnpackAfterStop() const override { return true; }

    // Accept (true) or refuse a header; the Unix manager accepts every sub-world header.
    bool CheckHeaderInfo(EHeaderInfo info);

private:
    TvxPBrowser& player_;
    TvxPWorld* world_;
};
