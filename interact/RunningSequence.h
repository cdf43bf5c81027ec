// A running action sequence: it does not advance while anything (a motion channel, mostly)
// blocks it.
#pragma once

#include "interact/List.h"

#include <cstdint>

class SWrunningsequence : public SWlistnode {
public:
    void Block() { ++blockcount_; }
    // Never below 0.
    void UnBlock() {
        if (blockcount_ > 0) --blockcount_;
    }
    bool IsBlocked() const { return blockcount_ != 0; }
    int32_t GetBlockCount() const { return blockcount_; }
    bool IsFinished() const { return finished_; }
    void SetFinished(bool on) { finished_ = on; }

private:
    int32_t blockcount_ = 0;
    bool finished_ = false;
};
