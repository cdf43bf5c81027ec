// Reading one action record into its node: the common part, the parameters by kind, the kind's
// tail (with the background data of the set-background kind), and the delay patch.
#include "anim/channels/MotionChannel.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "interact/Action.h"
#include "interact/ActionKinds.h"
#include "interact/ActionNodes.h"
#include "interact/EventHost.h"
#include "interact/Events.h"
#include "interact/Expression.h"
#include "interact/Limits.h"
#include "interact/RecordReading.h"
#include "scene/Object.h"
#include "scene/textures/TexPROC.h"
#include "world/core/World.h"

#include <memory>
#include <unordered_set>

using namespace tvx::interact;
using tvx::fourcc;

namespace {

// Versions (decimal) from which records carry the fields added then.
constexpr uint32_t kVersionSubtreeAndStopIds = 900;
// Above this one the background data is a list of sub-records instead of one colour word.
constexpr uint32_t kVersionBackgroundRecords = 929;

// Returns 0 when the node has no world or the world has no host. Every version test here then
// takes the oldest layout: a background is one colour word, and neither the hide/unhide subtree
// flag nor the stop-sequence ids are read.
uint32_t load_version(const SWactionnode* node) {
    SWeventhost* world = node->world ? node->world->gethost() : nullptr;
    return world ? world->GetLoadFileVersion() : 0;
}

// A flag takes one whole byte in the record, and any non-zero value counts as true. The byte
// starts at zero, so a read that stores nothing gives false.
bool get_flag(CTvx_HunkFile* file) {
    char c = 0;
    file->Get(c);
    return c != 0;
}

// A colour word 0x00RRGGBB as three floats, each channel byte scaled by 1/255.
void set_colour(float out[3], uint32_t word) {
    // For example 0x00FF8000 gives 1.0, about 0.502 (128/255) and 0.0. The top byte is masked away
    // and has no effect.
    constexpr float kScale = 1.0f / 255.0f;
    out[0] = float((word >> 16) & 0xFF) * kScale;
    out[1] = float((word >> 8) & 0xFF) * kScale;
    out[2] = float(word & 0xFF) * kScale;
}

// The set-background kind's data; false when its procedural texture does not load.
bool load_background(SWsetbackgroundactionnode* node, CTvx_HunkFile* file, uint32_t version) {
    // Version 929 itself still has the single word; 930 is the first with the list. The two
    // layouts share no header, so a wrong choice here would misread everything after it in the
    // record.
    if (version <= kVersionBackgroundRecords) {
        uint32_t colour = 0;
        file->Get(colour);
        set_colour(node->color, colour);
        return true;
    }
    // Every tag is taken; a record of no known tag is passed over by closing its view.
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t) { return true; },
        [node](uint32_t tag, CTvx_HunkFile& record) {
            if (tag == fourcc("BGTN")) {
                node->SetTextureName(read_text(&record).get());
            } else if (tag == fourcc("CIPR")) {
                auto texture = std::make_unique<CTvx_TexPROC>();
                // Held by the action, outside the world's tree: it is given the world's budget.
                SWeventhost* host = node->world != nullptr ? node->world->gethost() : nullptr;
                // The budget has to be set before Load, since loading is when the texture takes
                // its data. Without a host, a world or an engine object the texture keeps the
                // budget it was constructed with.
                if (SWworld* world = host != nullptr ? host->getworld() : nullptr; world && world->getobj())
                    texture->SetBudget(world->getobj()->GetTextureBudget());
                // On failure the unique_ptr frees the half-loaded texture, and the node is never
                // given it. The false makes the whole background, and with it the action, fail to
                // load.
                if (!texture->Load(&record)) return false;
                texture->Update();
                // Ownership passes to the node only here, after the load and the first update have
                // both been done.
                node->SetOwnedTexture(texture.release());
            } else if (tag == fourcc("BGBS")) {
                // The colour word comes before the mode in this record. It has the same 0x00RRGGBB
                // form as the single word of the older layout.
                uint32_t colour = 0;
                record.Get(colour);
                record.Get(node->mode);
                set_colour(node->color, colour);
            }
            return true;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (!ended) return false;
    file->SkipType();
    return true;
}

// The parameter part of every kind without one of its own: n texts, the empty ones dropped.
bool load_texts(SWactionnode* node, CTvx_HunkFile* file) {
    int32_t n = 0;
    // The smallest size a text can have in this file lets a count too large for the remaining data
    // be refused before the loop. A count of zero is valid and adds nothing.
    if (!read_count(file, n, min_string_bytes(file), tvx::limits::kMaxActionParameters)) return false;
    for (int32_t i = 0; i < n && file->IsError() == 0; ++i) {
        const Text text = read_text(file);
        // Dropped texts leave no gap, so positions in the record and in the parameter list can
        // differ: "a", "", "b" become two parameters, with "b" second.
        if (text && text[0] != 0) node->addparameter(text.get(), kParamText, true);
    }
    return true;
}

// Expression handles: each one found becomes a borrowed parameter.
bool load_expressions(SWactionnode* node, CTvx_HunkFile* file) {
    int32_t n = 0;
    // Each handle is a 32-bit word, hence the 4 bytes per entry used to check the count.
    if (!read_count(file, n, 4, tvx::limits::kMaxActionParameters)) return false;
    SWeventhost* world = node->world ? node->world->gethost() : nullptr;
    for (int32_t i = 0; i < n && file->IsError() == 0; ++i) {
        uint32_t handle = 0;
        // The handle is read even when there is no world to look it up in, so that the file
        // position stays right for the tail. A handle that finds nothing is dropped, and later
        // ones move up.
        file->Get(handle);
        // Only expressions read before the events bind.
        if (SWexpressionnode* e = world ? world->getexpressions()->findbyhandle(handle) : nullptr)
            node->addparameter(e, kParamBorrowed, false);
    }
    return true;
}

// The parameter part by kind; false when a count does not fit or the background fails.
bool load_parameters(SWactionnode* node, int32_t type, CTvx_HunkFile* file) {
    // The kinds in this first group have no parameter part at all, not even a count. Moving a kind
    // between this group and the default would shift every later read of its record, because the
    // default expects a count first.
    switch (type) {
        case 0: case 1: case 6: case 9: case 16: case 17: case 18: case 25: case 30: case 31: case 36:
            return true;
        case 19:
            if (auto* b = dynamic_cast<SWsetbackgroundactionnode*>(node)) return load_background(b, file, load_version(node));
            return true;
        case 23: {
            uint8_t byte = 0;
            file->Get(byte);
            node->addparameter(&byte, kParamByte, true);
            return true;
        }
        case 35: return load_expressions(node, file);
        case 39: {
            uint32_t bank = 0;
            file->Get(bank);
            // The node may already hold a parameter; its content is then replaced, so that the
            // bank stays the first parameter instead of being added behind the old one.
            if (SWactionparameter_node* p = node->getfirstparameter())
                p->setcontent(&bank, kParamWord, true);
            else
                node->addparameter(&bank, kParamWord, true);
            return true;
        }
        default: return load_texts(node, file);
    }
}

// The reads follow the record's layout, not the order of importance. The three legacy flags take
// one byte each between the other fields, so leaving one out would shift every field after it.
void load_play(SWplayactionnode* n, CTvx_HunkFile* file) {
    n->repeat = get_flag(file);
    n->legacya = get_flag(file);
    n->legacyb = get_flag(file);
    file->Get(n->repeatcount);
    n->legacyc = get_flag(file);
    n->fromcurrent = get_flag(file);
    n->subtree = get_flag(file);
    file->Get(n->submotion);
    file->Get(n->startframe);
    file->Get(n->endframe);
    file->Get(n->morphmask);
    n->useretarget = get_flag(file);
    file->Get(n->retargettime);
    file->Get(n->morphtime);
}

void load_arcball(SWarcballactionnode* n, CTvx_HunkFile* file, int32_t variant) {
    // Other variants carry no arcball data: nothing is read and the node keeps the button modes
    // and speeds it already has. Variant 1 has the modes alone, and variant 2 adds six speeds
    // behind them.
    if (variant != 1 && variant != 2) return;
    for (uint8_t& mode : n->buttonmodes) file->Get(mode);
    if (variant == 2) file->Get(n->speeds, 6);
}

// The stop-sequence ids; false when the count does not fit.
bool load_stop_sequence(SWstopsequenceactionnode* n, CTvx_HunkFile* file) {
    int32_t count = 0;
    if (!read_count(file, count, 4, tvx::limits::kMaxActionIds)) return false;
    for (int32_t i = 0; i < count && file->IsError() == 0; ++i) {
        // Repeated ids are kept here, unlike in the stop-channel list. If reading an id fails, its
        // entry is still added; the loop then ends and the error state makes Load answer false.
        auto* s = new SWstopsequencenode();
        file->Get(s->id);
        n->ids.add(s);
    }
    return true;
}

// The stop-channel ids, each once; a set keeps the check linear in the list's length.
bool load_stop_channel(SWstoptransformactionnode* n, CTvx_HunkFile* file) {
    n->stopall = get_flag(file);
    int32_t count = 0;
    if (!read_count(file, count, 4, tvx::limits::kMaxActionIds)) return false;
    std::unordered_set<int32_t> listed;
    // Ids already on the node are entered first, so the check for duplicates covers them as well
    // as those in the record.
    for (SWlistnode* s = n->ids.getfirst(); s; s = s->next) listed.insert(static_cast<SWstannode*>(s)->id);
    for (int32_t i = 0; i < count && file->IsError() == 0; ++i) {
        int32_t id = 0;
        file->Get(id);
        // The insert reports false for an id seen before. The ids 5, 7, 5 therefore give the list
        // 5, 7, in the order of first appearance.
        if (!listed.insert(id).second) continue;
        auto* s = new SWstannode();
        s->id = id;
        n->ids.add(s);
    }
    return true;
}

void load_import(SWimportzoactionnode* n, CTvx_HunkFile* file) {
    n->setrootname(read_text(file).get());
    file->Get(n->word);
    file->Get(n->bytes[0]);
    file->Get(n->bytes[1]);
    n->placement.Load(file);
    // A placement is used only when its corner element is 1; otherwise the corner is made 1 so
    // that the matrix stays usable, and the placement is ignored.
    n->useplacement = n->placement(3, 3) == 1.0f;
    // The flag must be settled before this write, or every placement would count as used. With a
    // corner of 0.5 the flag is false and the corner becomes 1, while the other elements stay as
    // read.
    if (!n->useplacement) n->placement(3, 3) = 1.0f;
}

// The kind's tail; false when a count does not fit or the channel record fails.
bool load_tail(SWactionnode* node, int32_t type, int32_t variant, CTvx_HunkFile* file) {
    const uint32_t version = load_version(node);
    // For these kinds the channel's own record is the whole tail, so they never reach the switch
    // below. A node without a channel reads nothing and still succeeds.
    if (is_channel_kind(type)) {
        auto* n = dynamic_cast<SWtransformactionnode*>(node);
        CTvx_MotionChannel* channel = n ? n->GetController() : nullptr;
        if (!channel) return true;
        // The result is held back so that the id can be set after the load, whether it succeeded
        // or not. Setting it earlier would let the record's content have the last word.
        const bool ok = channel->Load(file);
        // The channel answers to the node's stored id.
        channel->SetActionID(node->id);
        return ok;
    }
    // In each case the cast guards the reads: a node of another class leaves its tail unread and
    // the case still answers true. Only the two id lists can fail here; short reads elsewhere are
    // caught by Load's final error test.
    switch (type) {
        case kActionUnlistedPlay:
        case kActionOldAnimationPlay:
            if (auto* n = dynamic_cast<SWplayactionnode*>(node)) load_play(n, file);
            return true;
        case kActionOldBindArcball:
            if (auto* n = dynamic_cast<SWarcballactionnode*>(node)) load_arcball(n, file, variant);
            return true;
        case kActionPlaySound:
            if (auto* n = dynamic_cast<SWplaysoundactionnode*>(node)) {
                n->loop = get_flag(file);
                file->Get(n->times);
                file->Get(n->startposition);
                file->Get(n->endposition);
            }
            return true;
        // A record of version 899 or lower has no flag here, and the node keeps the subtree
        // setting it was made with.
        case kActionHideObject:
        case kActionUnhideObject:
            if (auto* n = dynamic_cast<SWhideunhideactionnode*>(node); n && version >= kVersionSubtreeAndStopIds)
                n->subtree = get_flag(file);
            return true;
        case kActionConditionalTest:
            if (auto* n = dynamic_cast<SWconditionalactionnode*>(node)) {
                file->Get(n->totesthandle);
                file->Get(n->tocomparehandle);
                // A second handle of 0 means that a literal float follows in the record. Handles
                // 12 and 0 followed by 2.5 test against 2.5; with handles 12 and 15 no float is
                // stored, and the next field is already the operator.
                if (n->tocomparehandle == 0) {
                    float value = 0.0f;
                    file->Get(value);
                    n->valuetotest = value;
                }
                file->Get(n->testoperator);
                n->onlywhenchanged = get_flag(file);
            }
            return true;
        case kActionOldTranslation:
            if (auto* n = dynamic_cast<SWtranslateactionnode*>(node)) {
                file->Get(n->vector.x);
                file->Get(n->vector.y);
                file->Get(n->vector.z);
                file->Get(n->period);
                n->repeat = get_flag(file);
            }
            return true;
        case kActionOldRotation:
            if (auto* n = dynamic_cast<SWrotateactionnode*>(node)) {
                file->Get(n->rotation.x);
                file->Get(n->rotation.y);
                file->Get(n->rotation.z);
                file->Get(n->rotation.w);
                file->Get(n->period);
                n->repeat = get_flag(file);
            }
            return true;
        case kActionSequenceActions:
            if (auto* n = dynamic_cast<SWsequenceactionnode*>(node)) n->loop = get_flag(file);
            return true;
        case kActionStopSequenceActions:
            if (auto* n = dynamic_cast<SWstopsequenceactionnode*>(node); n && version >= kVersionSubtreeAndStopIds)
                return load_stop_sequence(n, file);
            return true;
        case kActionOldAnimationJumpTo:
            if (auto* n = dynamic_cast<SWseekactionnode*>(node)) {
                n->subtree = get_flag(file);
                file->Get(n->submotion);
                file->Get(n->keyframe);
                file->Get(n->morphmask);
                file->Get(n->morphtime);
            }
            return true;
        case kActionReset:
            if (auto* n = dynamic_cast<SWresetactionnode*>(node)) {
                n->subtree = get_flag(file);
                // A variant 0 record ends after the subtree flag and is marked as a full legacy
                // reset. Every other variant stores rotation and translation as separate choices.
                if (variant == 0) {
                    n->legacyfull = true;
                } else {
                    n->resetrotation = get_flag(file);
                    n->resettranslation = get_flag(file);
                }
            }
            return true;
        case kActionStereoscopicFeatures:
            if (auto* n = dynamic_cast<SWstereocameraactionnode*>(node)) {
                file->Get(n->stereotype);
                n->on = get_flag(file);
                // Only variant 1 stores these two values; otherwise the node keeps its own
                // gradient and offset.
                if (variant == 1) {
                    file->Get(n->gradient);
                    file->Get(n->offset);
                }
            }
            return true;
        case kActionSendMessageToHost:
            if (auto* n = dynamic_cast<SWmessagetohostactionnode*>(node); n && variant == 1)
                n->isreference = get_flag(file);
            return true;
        case kActionStopChannel:
            if (auto* n = dynamic_cast<SWstoptransformactionnode*>(node)) return load_stop_channel(n, file);
            return true;
        case kActionStartParticleEmission:
            if (auto* n = dynamic_cast<SWparticlesactionnode*>(node)) {
                n->start = get_flag(file);
                file->Get(n->unused);
            }
            return true;
        case kActionLoadWorld:
            if (auto* n = dynamic_cast<SWimportzoactionnode*>(node)) load_import(n, file);
            return true;
        case kActionUnloadWorld:
            if (auto* n = dynamic_cast<SWunloadzoactionnode*>(node)) {
                n->first = get_flag(file);
                n->second = get_flag(file);
            }
            return true;
        case kActionHideUnhideWorld:
            if (auto* n = dynamic_cast<SWhideunhidezoactionnode*>(node)) {
                n->hide = get_flag(file);
                n->first = get_flag(file);
                n->second = get_flag(file);
            }
            return true;
        case kActionUnlistedAlterEgo:
        case kActionToggleHotspotAlterEgo:
            if (auto* n = dynamic_cast<SWsetalteregoactionnode*>(node)) file->Get(n->mode);
            return true;
        default: return true;
    }
}

}  // namespace

// The kind must be set before the call, because it selects the layout of both the parameters and
// the tail. The common part comes first, and the tail relies on it: a channel is given the id read
// here. After a false answer the node can be partly filled.
bool SWactionnode::Load(CTvx_HunkFile* file, int32_t variant) {
    if (!file) return false;
    applytohit = get_flag(file);
    file->Get(id);
    file->Get(thenparent);
    file->Get(elseparent);
    file->Get(sequenceparent);
    wait = get_flag(file);
    // A node without a kind gets -1, which matches no listed parameter case, so its parameters are
    // read as a list of texts.
    const int32_t type = kind ? kind->gettype() : -1;
    if (!load_parameters(this, type, file)) return false;
    if (!load_tail(this, type, variant, file)) return false;
    // Most helpers answer true even when a read ran short and only stop their loops. This test is
    // what turns such an error into a failed load.
    return file->IsError() == 0;
}

// Only the delay is changed; all else that Load stored stays. The file must not be null, as there
// is no test for it here.
bool SWactionnode::LoadPatch(CTvx_HunkFile* file) {
    const bool ended = tvx::read_tagged_records(
        file, [](uint32_t tag) { return tag == fourcc("7458"); },
        [this](uint32_t, CTvx_HunkFile& record) {
            double d = 0.0;
            // Stored as read: a negative delay is kept, and the engine never runs it.
            record.Get(d);
            // The local value keeps a failed read from touching the delay already set. If several
            // such records are read, the last good one stands.
            if (record.IsError() == 0) delay = d;
            return true;
        },
        tvx::ListFailure::AfterAnyRecord);
    if (!ended) return false;
    file->SkipType();
    return true;
}
