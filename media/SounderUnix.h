// The Unix platform player: every play is one forked child that streams the wave file to the
// audio device (again and again while the sound loops) or hands a MIDI file to "playmidi"; the
// viewer polls the child once per frame and kills it to stop the play.
#pragma once

#include "fileformat/Text.h"
#include "media/SoundPlayer.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>

class SWsounder_unix : public SWsounder {
public:
    // Copies the path; a wave file's header is read now (all fields 0 when it cannot be read),
    // every other kind is taken as MIDI and reads nothing.
    SWsounder_unix(CTvx_Sound* sound, const char* path, SWsoundtype kind);
    // Owners stop the play first; a child still recorded here is killed and reaped all the same,
    // so that no play outlives the player that could stop it.
    ~SWsounder_unix() override;

    uint32_t getduration() override { return duration_; }
    int16_t getnumchannels() override { return channels_; }
    int16_t getbitspersample() override { return bits_; }
    uint32_t getsamplespersec() override { return rate_; }
    // 0 while a play runs, the duration once it has ended or was stopped; never waits.
    uint32_t getcurrentposition() override;
    // Forks the child; the start and end positions are not used (a play covers the whole file).
    // False only when the fork fails.
    bool play(uint32_t start, uint32_t end) override;
    // The frame's poll: a play seen over for the first time marks the sound's completion.
    void step() override;
    // Kills the recorded child and waits for it; without a child it does nothing.
    void stop() override;
    // Whether the child still runs (checked without waiting).
    bool isrunning() override;

    pid_t getchild() const { return child_; }
    SWsoundtype getkind() const { return kind_; }
    uint32_t getdatasize() const { return datasize_; }
    const char* getpath() const { return path_.get(); }

private:
    // Collects the child when it has ended (or is gone); never waits.
    void collect();
    void mark_once();

    int16_t channels_ = 0;
    int16_t bits_ = 0;
    uint32_t rate_ = 0;
    uint32_t datasize_ = 0;
    uint32_t duration_ = 0;
    uint32_t position_ = 0;
    SWsoundtype kind_;
    pid_t child_ = 0;
    tvx::Text path_;
    // The child's block buffer, made before the first fork (the child allocates nothing).
    std::unique_ptr<uint8_t[]> buffer_;
    // Whether the current play's end has been reported; a play is reported complete once.
    bool marked_ = true;
};
