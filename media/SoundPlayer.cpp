// The holder of a sound's platform player, and what a player does when a play reaches its end.
#include "media/SoundPlayer.h"

#include "media/Sound.h"
#include "media/SounderUnix.h"
#include "media/SoundHost.h"

namespace {

// Makes platform players through a replaceable factory and hands out none that fails its check;
// when a player reports a natural end, the sound is queued with its world again or marked
// complete.
SWsounder* unix_player(CTvx_Sound* sound, const char* path, SWsoundtype kind) {
    return new SWsounder_unix(sound, path, kind);
}

SWsoundplayer::Factory g_factory = unix_player;

}  // namespace

std::unique_ptr<SWsounder> SWsoundplayer::createsounder(const char* path, SWsoundtype kind) {
    std::unique_ptr<SWsounder> sounder(g_factory(sound_, path, kind));
    if (sounder && !sounder->initcheck()) return nullptr;
    return sounder;
}

SWsoundplayer::Factory SWsoundplayer::SetFactory(Factory factory) {
    const Factory previous = g_factory;
    g_factory = factory ? factory : unix_player;
    // The platform's own factory is answered as null, so passing the result back to SetFactory()
    // restores what was there.
    return previous == unix_player ? nullptr : previous;
}

void SWsounder::playedtoend() {
    if (!sound_) return;
    if (sound_->GetLoop() || sound_->IncCurTime()) {
        if (SWsoundhost* world = sound_->GetOwnerWorld()) world->asynplaysound(sound_);
        return;
    }
    sound_->MarkCompletion();
}
