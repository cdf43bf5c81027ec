// A running action sequence: the children of a sequence action that still have to run, waiting
// while anything (a motion channel, mostly) blocks it.
#pragma once

#include "interact/actions/ActionObject.h"
#include "fileformat/List.h"

#include <cstdint>

class SWactionnode;

class SWrunningsequence : public SWlistnode {
public:
    SWrunningsequence() = default;
    SWrunningsequence(SWactionnode* node, tvx::interact::ActionObject object)
        : node_(node), object_(std::move(object)) {}

    void Block() { ++blockcount_; }
    // Never below 0.
    void UnBlock() {
        if (blockcount_ > 0) --blockcount_;
    }
    bool IsBlocked() const { return blockcount_ != 0; }
    int32_t GetBlockCount() const { return blockcount_; }
    bool IsFinished() const { return finished_; }
    void SetFinished(bool on) { finished_ = on; }

    // The sequence action node; none once the sequence was dropped with its event.
    SWactionnode* GetNode() const { return node_; }
    // The wait child the sequence waits behind; none when it runs on at the next step.
    SWactionnode* GetCurrent() const { return current_; }
    void SetCurrent(SWactionnode* node) { current_ = node; }
    // The object handed to the children: the sequence's own copy.
    const tvx::interact::ActionObject& GetObject() const { return object_; }
    // Leaves the sequence finished and without nodes, for removal at the end of the step.
    void Drop() {
        node_ = nullptr;
        current_ = nullptr;
        finished_ = true;
    }

private:
    int32_t blockcount_ = 0;
    SWactionnode* node_ = nullptr;
    SWactionnode* current_ = nullptr;
    bool finished_ = false;
    tvx::interact::ActionObject object_;
};
