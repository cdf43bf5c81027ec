// The particle procedure of the action catalogue: starting and stopping a particle system's
// emission, with the channel that animates its parameters while it emits.
#include "world/events/ActionProcedures.h"

#include "anim/channels/MotionParticles.h"
#include "anim/ParticleSystemDummy.h"
#include "interact/actions/ActionNodes.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "world/ui/Windows.h"

namespace tvx::world {

using tvx::interact::ActionCall;

bool particle_emission(ActionContext& context, const ActionCall& call) {
    auto* action = call.node<SWparticlesactionnode>();
    const char* name = call.parameter.text;
    SWmovable* node =
        nodes::as_movable(action && name && context.getrootnode() ? context.getrootnode()->findbyname(name) : nullptr);
    if (!node || node->getdummytype() != nodes::kDummyParticles) return true;
    auto* system = dynamic_cast<CTvx_ParticleSystem*>(node->getmesh());
    if (!system) return true;
    // Only a particle-system node carries the generators a channel steps.
    auto* dummy = dynamic_cast<CTvx_ParticleSystemDummy*>(system);
    CTvx_MotionChannels* running = context.getmotionchannels();
    // One channel per system: a second would step the same generators again, and a stop ends
    // only the first.
    if (CTvx_MotionParticles* old = dummy ? tvx::anim::find_particle_channel(running, dummy) : nullptr)
        running->RemoveMotion(old);
    if (action->start) {
        context.windows().InvalidateAntialiasing(false);
        if (dummy) {
            auto* channel = new CTvx_MotionParticles();
            channel->SetParticleSystem(dummy);
            running->add(channel);
            channel->Play();
        }
        system->SetTimeScale(1.0f);
        system->Start();
    } else {
        system->Stop();
    }
    return true;
}

}  // namespace tvx::world
