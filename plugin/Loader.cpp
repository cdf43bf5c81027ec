// The single-threaded loader: buffer while the stream arrives, unpack once it has ended.
#include "plugin/Loader.h"

#include "plugin/Browser.h"

// True asks for another call: the stream is still arriving. The call that unpacks answers false,
// as does each call after it.
bool TvxPLoaderSingleThreaded::Step() {
    if (state_ != kStreamEnded) return state_ == kReceiving;
    // Moved on before unpacking, so a failure in Unpack is not tried again by the next step.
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
}

void TvxPLoaderSingleThreaded::StartUnpacking() {
    player_.SetStatusText("Decompressing...");
    player_.ForceSetNativeCursor(RvxCursorBusy);
}

void TvxPLoaderSingleThreaded::EndUnpacking() {
    player_.SetStatusText("");
    player_.ForceSetNativeCursor(RvxCursorArrow);
}
