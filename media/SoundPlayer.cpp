// The holder of a sound's platform player, and what a player does when a play reaches its end.
#include "media/SoundPlayer.h"

#include "media/Sound.h"
#include "world/World.h"

namespace {

// No platform player is built in yet: without a factory no sound can be made ready.
SWsounder* no_player(CTvx_Sound*, const char*, SWsoundtype) { return nullptr; }

SWsoundplayer::Factory g_factory = no_player;

}  // namespace

SWsounder* SWsoundplayer::createsounder(const char* path, SWsoundtype kind) {
    SWsounder* sounder = g_factory(sound_, path, kind);
    if (sounder && !sounder->initcheck()) {
        delete sounder;
        return nullptr;
    }
    return sounder;
}

SWsoundplayer::Factory SWsoundplayer::SetFactory(Factory factory) {
    const Factory previous = g_factory;
    g_factory = factory ? factory : no_player;
    return previous == no_player ? nullptr : previous;
}

void SWsounder::playedtoend() {
    if (!sound_) return;
    if (sound_->GetLoop() || sound_->IncCurTime()) {
        if (SWworld* world = sound_->GetOwnerWorld()) world->asynplaysound(sound_);
        return;
    }
    sound_->MarkCompletion();
}
