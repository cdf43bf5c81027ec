// The single-threaded loader: buffer while the stream arrives, unpack once it has ended.
#include "plugin/browser/Loader.h"

#include "plugin/player/Browser.h"

bool TvxPLoaderSingleThreaded::Step() {
    if (state_ != kStreamEnded) return state_ == kReceiving;
    state_ = kUnpacked;
    StartUnpacking();
    try {
        unpacker_->Unpack();
    } catch (...) {
        EndUnpacking();
        throw;
    }
    EndUnpacking();
    return false;
}

void TvxPLoaderSingleThreaded::EndStream() {
    unpacker_->EndStream();
    state_ = kStreamEnded;
}

void TvxPLoaderSingleThreaded::AbortStream() {
    unpacker_->StopStream();
    WaitUntilDone();
    // A stopped main world is never unpacked; a stopped sub-world is, to clean its download up.
    if (state_ == kReceiving && unpacker_->UnpackAfterStop()) state_ = kStreamEnded;
}

void TvxPLoaderSingleThreaded::StartUnpacking() {
    player_.SetStatusText("Decompressing...");
    player_.ForceSetNativeCursor(RvxCursorBusy);
}

void TvxPLoaderSingleThreaded::EndUnpacking() {
    player_.SetStatusText("");
    player_.ForceSetNativeCursor(RvxCursorArrow);
}
