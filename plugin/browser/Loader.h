// Loaders: one per stream, owning the stream's unpacker. The single-threaded loader buffers
// while the stream arrives and unpacks the whole world in one step once it has ended.
#pragma once

#include "plugin/browser/Unpacker.h"

#include <cstdint>
#include <memory>

class TvxPBrowser;

class TvxPLoader {
public:
    explicit TvxPLoader(std::unique_ptr<TvxPUnpacker> unpacker) : unpacker_(std::move(unpacker)) {}
    TvxPLoader(const TvxPLoader&) = delete;
    TvxPLoader& operator=(const TvxPLoader&) = delete;
    virtual ~TvxPLoader() = default;

    // One step of work; false once the loader is done and may be deleted.
    virtual bool Step() = 0;
    virtual void WaitUntilDone() = 0;
    // The unpacker's verdict on the write.
    virtual bool SendStream(const char* data, int32_t length) { return unpacker_->SendStream(data, length); }
    virtual void EndStream() = 0;
    virtual void AbortStream() = 0;
    // Whether the unpack has run (or failed).
    virtual bool HasUnpacked() const = 0;

    TvxPUnpacker* GetUnpacker() const { return unpacker_.get(); }

protected:
    std::unique_ptr<TvxPUnpacker> unpacker_;
};

class TvxPLoaderSingleThreaded : public TvxPLoader {
public:
    enum State : int32_t {
        kReceiving = 0,
        kStreamEnded = 1,
        kUnpacked = 2,
    };

    TvxPLoaderSingleThreaded(TvxPBrowser& player, std::unique_ptr<TvxPUnpacker> unpacker)
        : TvxPLoader(std::move(unpacker)), player_(player) {}

    // After the stream has ended: unpacks, once, between the busy and the arrow cursor.
    bool Step() override;
    // Everything happens inside the calls themselves: nothing to wait for.
    void WaitUntilDone() override {}
    void EndStream() override;
    void AbortStream() override;
    bool HasUnpacked() const override { return state_ == kUnpacked; }

    virtual void StartUnpacking();
    virtual void EndUnpacking();

    int32_t GetState() const { return state_; }

private:
    int32_t state_ = kReceiving;
    TvxPBrowser& player_;
};
