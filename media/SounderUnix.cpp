// The Unix platform player: the fork, the poll, the stop and the MIDI hand-over.
#include "media/SounderUnix.h"

#include "mediadecode/Limits.h"
#include "media/Sound.h"
#include "media/SoundChild.h"
#include "mediadecode/WaveFile.h"
#include "platform/SoundDevice.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

SWsounder_unix::SWsounder_unix(CTvx_Sound* sound, const char* path, SWsoundtype kind)
    : SWsounder(sound), kind_(kind == kSoundWave ? kSoundWave : kSoundMidi), path_(tvx::copy_text(path)) {
    if (kind_ != kSoundWave) return;
    const tvx::mediadecode::WaveFields f = tvx::mediadecode::read_wave_fields(path);
    channels_ = f.channels;
    bits_ = f.bitspersample;
    rate_ = f.samplespersec;
    datasize_ = f.datasize;
    duration_ = tvx::mediadecode::wave_duration(f);
}

SWsounder_unix::~SWsounder_unix() { stop(); }

bool SWsounder_unix::play(uint32_t, uint32_t) {
    // A play still running would be lost to every later stop.
    stop();
    if (!path_) return false;
    tvx::media::SoundChildJob job;
    if (kind_ == kSoundWave) {
        if (!buffer_) buffer_ = std::make_unique<uint8_t[]>(tvx::mediadecode::kMaxSoundBlockBytes);
        job.device = &tvx::platform::sound_backend();
        job.path = path_.get();
        job.channels = channels_;
        job.bitspersample = bits_;
        job.samplespersec = rate_;
        job.datasize = datasize_;
        job.buffer = buffer_.get();
        job.buffer_size = tvx::mediadecode::kMaxSoundBlockBytes;
        job.loop = sound_ && sound_->GetLoop();
        job.parent = ::getpid();
    }
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // The child: nothing here allocates, locks or uses stdio, and it leaves without running
        // the parent's exit handlers.
        if (kind_ == kSoundWave)
            tvx::media::run_wave_child(job);
        else
            ::execlp("playmidi", "midi player", path_.get(), static_cast<char*>(nullptr));
        ::_exit(0);
    }
    child_ = pid;
    position_ = 0;
    marked_ = false;
    return true;
}

void SWsounder_unix::collect() {
    if (child_ == 0) return;
    const pid_t r = ::waitpid(child_, nullptr, WNOHANG);
    // A child collected now, or one that is not there to collect (a host that ignores SIGCHLD
    // has it reaped by the system), has ended; a poll cut short by a signal learns nothing.
    if (r == child_ || (r < 0 && errno != EINTR)) {
        child_ = 0;
        position_ = duration_;
    }
}

void SWsounder_unix::mark_once() {
    if (marked_) return;
    marked_ = true;
    if (sound_) sound_->MarkCompletion();
}

void SWsounder_unix::step() {
    collect();
    // A wave sound of no length is over as soon as it started, whatever its child still does; a
    // MIDI sound has no length to go by and is over when its player program is.
    if (child_ == 0 || (kind_ == kSoundWave && duration_ == 0)) mark_once();
}

uint32_t SWsounder_unix::getcurrentposition() {
    collect();
    return position_;
}

bool SWsounder_unix::isrunning() {
    collect();
    return child_ != 0;
}

void SWsounder_unix::stop() {
    if (child_ == 0) return;
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
    child_ = 0;
    position_ = duration_;
    // A stopped play is not a completed one.
    marked_ = true;
}
