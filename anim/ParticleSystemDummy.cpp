// The particle-system node: its generator slots, its record and its twin binding.
#include "anim/ParticleSystemDummy.h"

#include "anim/generators/ValueGenerator.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"

// Keeps one value generator per emission parameter beside the particle system's plain parameter
// values. Construction fills every slot with a static generator, and loading then overwrites the
// plain values, replaces generators, or both, in the order the records arrive. The node owns its
// generators, and no slot is left empty between construction and destruction, so code walking the
// slots needs no null checks. The twin is bound last, after the records have been read.
TVX_CONTAINER_FACTORY(CTvx_ParticleSystemDummy, "PSDY");

CTvx_ParticleSystemDummy::CTvx_ParticleSystemDummy() {
    AddID(tvx::fourcc("PSDY"));
    SetSaveable(true);
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        auto* g = new CTvx_StaticValue();
        g->SetTimed(false);
        g->SetLoop(true);
        // The base particle system is already constructed here, so this picks up its default for
        // the slot.
        g->SetAmount(GetParameter(slot));
        generators_[slot] = g;
    }
}

tvx::WeakLinkBase** weak_link_head(CTvx_ParticleSystemDummy* system) { return &system->links_; }

CTvx_ParticleSystemDummy::~CTvx_ParticleSystemDummy() {
    // Weak links go first, before the generators they could lead to are deleted.
    tvx::WeakLinkBase::ClearAll(links_);
    for (CTvx_ValueGenerator*& g : generators_) {
        delete g;
        g = nullptr;
    }
}

CTvx_ValueGenerator* CTvx_ParticleSystemDummy::GetGenerator(int32_t slot) const {
    return slot >= 0 && slot < kSlotCount ? generators_[slot] : nullptr;
}

float CTvx_ParticleSystemDummy::GetParameter(int32_t slot) const {
    switch (slot) {
    case kOscillateDelta: return GetOscillateDelta();
    case kOscillateAmplitude: return GetOscillateAmplitude();
    case kEmitAngle1: return GetEmitAngle1();
    case kEmitAngle2: return GetEmitAngle2();
    case kSpeedRange: return GetSpeedRange();
    case kSpeed: return GetSpeed();
    case kTTL: return GetTTL();
    case kParticleSize: return GetParticleSize();
    case kBirthRate: return GetBirthRate();
    case kGravity: return GetGravity();
    case kSpread: return GetSpread();
    case kFriction: return GetFriction();
    case kAlpha: return GetAlpha();
    case kTimeScale: return GetTimeScale();
    default: return 0.0f;
    }
}

// Record loading leaves the loop flag alone, so a generator that came from a record gets looping
// here.
void CTvx_ParticleSystemDummy::SynchronizeParameters() {
    for (CTvx_ValueGenerator* g : generators_) g->SetLoop(true);
}

// Runs after each "PSYS" record, so a static amount read before that record is overwritten, while
// one read after it stands.
void CTvx_ParticleSystemDummy::take_loaded_amounts() {
    // Periodic and random slots keep their own settings.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (auto* s = dynamic_cast<CTvx_StaticValue*>(generators_[slot])) s->SetAmount(GetParameter(slot));
}

// Takes ownership of the generator. The slot is known only once the record is read: axis 6
// replaces the kTTL generator, while 14 or more, including a negative number read as unsigned,
// discards the new one and keeps the old.
void CTvx_ParticleSystemDummy::load_generator(CTvx_ValueGenerator* generator, CTvx_HunkFile* file) {
    generator->Load(file);
    const uint32_t slot = generator->GetAxis();
    if (slot >= uint32_t(kSlotCount)) {
        delete generator;
        return;
    }
    delete generators_[slot];
    generators_[slot] = generator;
}

bool CTvx_ParticleSystemDummy::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    mark_initialised();
    using tvx::fourcc;
    // "7454" names no generator kind: its record is skipped like any unknown one.
    tvx::read_tagged_records(
        file,
        [](uint32_t tag) {
            return tag == fourcc("PSYS") || tag == fourcc("MMOV") || tag == fourcc("7451") || tag == fourcc("7452") ||
                   tag == fourcc("7453");
        },
        [this](uint32_t tag, CTvx_HunkFile& sub) {
            if (tag == fourcc("PSYS")) {
                // The qualified call picks one base's reader and bypasses virtual dispatch, which
                // would re-enter this override.
                CTvx_ParticleSystem::Load(&sub);
                take_loaded_amounts();
            } else if (tag == fourcc("MMOV")) {
                CTvx_Movable::Load(&sub);
            } else if (tag == fourcc("7451")) {
                load_generator(new CTvx_PeriodicValue(), &sub);
            } else if (tag == fourcc("7452")) {
                // Untimed before its record: the duration the record carries is ignored.
                auto* g = new CTvx_StaticValue();
                g->SetTimed(false);
                load_generator(g, &sub);
            } else {
                load_generator(new CTvx_RandomValue(), &sub);
            }
            // A failed sub-record does not stop the walk through this result; only the reader's
            // error state decides what Load returns.
            return true;
        });
    // No motion for the twin, and its pivot stays the local matrix.
    bind_twin(this, false, true);
    return file->IsError() == 0;
}
