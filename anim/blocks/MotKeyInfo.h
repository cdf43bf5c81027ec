// Key info ("KSTI"): the real frame numbers of the keys that a coded motion record wrote with
// their key index, stored as an explicit list or as runs of consecutive frames.
#pragma once

#include "fileformat/List.h"

#include <cstdint>
#include <vector>

class CTvx_HunkFile;
class SWmotion;

// One run: `length` consecutive frame numbers starting at `first`.
class CTvx_MotKeyInfoGroup : public SWlistnode {
public:
    int32_t length = 0;
    uint32_t first = 0;
};

class CTvx_MotKeyInfo {
public:
    CTvx_MotKeyInfo() = default;
    virtual ~CTvx_MotKeyInfo() = default;

    // Reads one record, dropping what an earlier one left. Counts whose entries the record's
    // bytes cannot hold load nothing, runs of length 0 or less add nothing (and are not kept),
    // and the numbers stop at a cap no motion reaches, as do the runs read. Always true.
    bool Load(CTvx_HunkFile* file);
    // Key i of the motion, in list order, takes number i while both remain (the keys are not
    // re-sorted); then the motion's frames and time follow the new numbers. Nothing without a
    // motion or numbers.
    void Apply(SWmotion* motion) const;

    bool GetGroupMode() const { return group_mode_ != 0; }
    int32_t GetKeyCount() const { return int32_t(numbers_.size()); }
    const std::vector<uint32_t>& GetKeyNumbers() const { return numbers_; }
    const SWlist& GetGroups() const { return groups_; }

private:
    SWlist groups_;
    std::vector<uint32_t> numbers_;
    uint8_t group_mode_ = 0;
};
