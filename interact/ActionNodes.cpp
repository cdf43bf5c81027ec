// The node class of each action kind, and the readers of the kinds' record tails, each beside its
// node class: the fields a kind stores after its parameters, by the record's variant and the
// file's version. The transform node's tail is its channel's record, read where the channels live.
#include "interact/ActionNodes.h"

#include "fileformat/records/HunkFile.h"
#include "interact/ActionKinds.h"
#include "interact/Limits.h"
#include "interact/RecordReading.h"

#include <unordered_set>

using namespace tvx::interact;

namespace {
// The file version (decimal) from which hide and stop-sequence records carry their added fields.
constexpr uint32_t kVersionSubtreeAndStopIds = 900;
}  // namespace

bool SWplayactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    // The fields carry no tags, so the order of these reads is the record layout. Swapping or
    // dropping one would shift each value after it, and the records that follow.
    repeat = read_flag(file);
    legacya = read_flag(file);
    legacyb = read_flag(file);
    file->Get(repeatcount);
    legacyc = read_flag(file);
    fromcurrent = read_flag(file);
    subtree = read_flag(file);
    file->Get(submotion);
    file->Get(startframe);
    file->Get(endframe);
    file->Get(morphmask);
    useretarget = read_flag(file);
    file->Get(retargettime);
    file->Get(morphtime);
    return true;
}

bool SWseekactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    // A shorter layout than the play record: one keyframe takes the place of the start and end
    // frames, and there are no repeat or retarget fields.
    subtree = read_flag(file);
    file->Get(submotion);
    file->Get(keyframe);
    file->Get(morphmask);
    file->Get(morphtime);
    return true;
}

bool SWarcballactionnode::ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t) {
    // Other variants store no tail, so the button modes and speeds keep the values the node was
    // made with and nothing is consumed.
    if (variant != 1 && variant != 2) return true;
    for (uint8_t& mode : buttonmodes) file->Get(mode);
    // Variant 2 is variant 1 with six speeds appended; for variant 1 the speeds stay as they were.
    if (variant == 2) file->Get(speeds, 6);
    return true;
}

bool SWtranslateactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    file->Get(vector.x);
    file->Get(vector.y);
    file->Get(vector.z);
    file->Get(period);
    repeat = read_flag(file);
    return true;
}

bool SWrotateactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    // Four components here against three in the translation record, with period and repeat
    // following in the same way.
    file->Get(rotation.x);
    file->Get(rotation.y);
    file->Get(rotation.z);
    file->Get(rotation.w);
    file->Get(period);
    repeat = read_flag(file);
    return true;
}

bool SWsequenceactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    loop = read_flag(file);
    return true;
}

// The stop-sequence ids; false when the count does not fit.
bool SWstopsequenceactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t version) {
    // Files older than version 900 end this record at its parameters. Reading a count from them
    // would eat into the next record.
    if (version < kVersionSubtreeAndStopIds) return true;
    int32_t count = 0;
    // A refused count ends the read before any node is made, so the loop below runs only with a
    // count that read_count() accepted.
    if (!read_count(file, count, 4, tvx::limits::kMaxActionIds)) return false;
    // The error check stops the loop early when the file gives out, instead of adding a node for
    // each remaining entry. The method still answers true then, so the error state stays on the
    // file for the caller to see.
    for (int32_t i = 0; i < count && file->IsError() == 0; ++i) {
        auto* s = new SWstopsequencenode();
        file->Get(s->id);
        ids.add(s);
    }
    return true;
}

bool SWconditionalactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    file->Get(totesthandle);
    file->Get(tocomparehandle);
    // The right-hand side is either another property or a constant, and the constant is stored
    // only when the handle is 0. With handle 0 and a stored 2.5, valuetotest becomes 2.5; with any
    // other handle the next value in the file is already the operator.
    if (tocomparehandle == 0) {
        // The file holds a float, so it is read into one and then converted to the type of
        // valuetotest by the assignment.
        float value = 0.0f;
        file->Get(value);
        valuetotest = value;
    }
    file->Get(testoperator);
    onlywhenchanged = read_flag(file);
    return true;
}

// The stop-channel ids, each once; false when the count does not fit. A set keeps the check
// linear in the list's length.
bool SWstoptransformactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    stopall = read_flag(file);
    int32_t count = 0;
    if (!read_count(file, count, 4, tvx::limits::kMaxActionIds)) return false;
    std::unordered_set<int32_t> listed;
    // Ids already on the node are entered first, so that the file cannot add them a second time.
    for (SWlistnode* s = ids.getfirst(); s; s = s->next) listed.insert(static_cast<SWstannode*>(s)->id);
    for (int32_t i = 0; i < count && file->IsError() == 0; ++i) {
        int32_t id = 0;
        file->Get(id);
        // The id has been read by now, so skipping it keeps the file position right. Stored ids 5,
        // 7, 5 give two nodes, 5 and 7, in the order of first appearance.
        if (!listed.insert(id).second) continue;
        auto* s = new SWstannode();
        s->id = id;
        ids.add(s);
    }
    return true;
}

bool SWhideunhideactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t version) {
    // Records before version 900 have no such flag; subtree then keeps the value from the node's
    // construction.
    if (version >= kVersionSubtreeAndStopIds) subtree = read_flag(file);
    return true;
}

bool SWresetactionnode::ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t) {
    subtree = read_flag(file);
    // Variant 0 stores only the subtree flag and is marked by legacyfull. Any other variant stores
    // separate choices for rotation and translation.
    if (variant == 0) {
        legacyfull = true;
    } else {
        resetrotation = read_flag(file);
        resettranslation = read_flag(file);
    }
    return true;
}

bool SWstereocameraactionnode::ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t) {
    file->Get(stereotype);
    on = read_flag(file);
    // Only variant 1 carries these two values; otherwise they keep their initial values.
    if (variant == 1) {
        file->Get(gradient);
        file->Get(offset);
    }
    return true;
}

// Only the start kind stores a tail; the stop kind's record ends with its parameters.
bool SWparticlesactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    // The kind must be set before the tail is read. Without it the node cannot tell start from
    // stop and reads nothing, which would leave a start record's tail in the file.
    if (!kind || kind->gettype() != kActionStartParticleEmission) return true;
    start = read_flag(file);
    // Read to move past the value, so that the next record begins at the right place.
    file->Get(unused);
    return true;
}

bool SWplaysoundactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    loop = read_flag(file);
    file->Get(times);
    file->Get(startposition);
    file->Get(endposition);
    return true;
}

bool SWmessagetohostactionnode::ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t) {
    // Other variants store no flag and leave isreference as constructed.
    if (variant == 1) isreference = read_flag(file);
    return true;
}

bool SWimportzoactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    setrootname(read_text(file).get());
    file->Get(word);
    file->Get(bytes[0]);
    file->Get(bytes[1]);
    // The matrix follows the name, the word and the two bytes directly, and is read even when it
    // turns out not to be used.
    placement.Load(file);
    // A placement is used only when its corner element is 1; otherwise the corner is made 1 so
    // that the matrix stays usable, and the placement is ignored.
    useplacement = placement(3, 3) == 1.0f;
    if (!useplacement) placement(3, 3) = 1.0f;
    return true;
}

bool SWunloadzoactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    first = read_flag(file);
    second = read_flag(file);
    return true;
}

bool SWhideunhidezoactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    hide = read_flag(file);
    first = read_flag(file);
    second = read_flag(file);
    return true;
}

bool SWsetalteregoactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    // Replaces the mode that make_action_node() passed to the constructor (1 or 2), so the file
    // has the last word.
    file->Get(mode);
    return true;
}

SWactionnode* make_action_node(int32_t type) {
    // Tested before the switch, so the motion channel kinds all share one node class. Kind 41
    // (Rotation XYZ) and the unlisted kind 59 both end here; adding a kind to is_channel_kind()
    // overrides any case below.
    if (is_channel_kind(type)) return new SWtransformactionnode();
    switch (type) {
        case kActionUnlistedPlay:
        case kActionOldAnimationPlay: return new SWplayactionnode();
        case kActionOldAnimationJumpTo: return new SWseekactionnode();
        case kActionOldBindArcball: return new SWarcballactionnode();
        case kActionOldTranslation: return new SWtranslateactionnode();
        case kActionOldRotation: return new SWrotateactionnode();
        case kActionSequenceActions: return new SWsequenceactionnode();
        case kActionStopSequenceActions: return new SWstopsequenceactionnode();
        case kActionConditionalTest: return new SWconditionalactionnode();
        case kActionStopChannel: return new SWstoptransformactionnode();
        case kActionSetBackground: return new SWsetbackgroundactionnode();
        // Hide and unhide share a class and a tail layout; only the constructor argument tells
        // them apart.
        case kActionHideObject: return new SWhideunhideactionnode(true);
        case kActionUnhideObject: return new SWhideunhideactionnode(false);
        case kActionReset: return new SWresetactionnode();
        case kActionStereoscopicFeatures: return new SWstereocameraactionnode();
        case kActionUnlistedMorph: return new SWmorphactionnode();
        case kActionStartParticleEmission: return new SWparticlesactionnode(true);
        case kActionStopParticleEmission: return new SWparticlesactionnode(false);
        case kActionPlaySound: return new SWplaysoundactionnode();
        case kActionSendMessageToHost: return new SWmessagetohostactionnode();
        case kActionLoadWorld: return new SWimportzoactionnode();
        case kActionUnloadWorld: return new SWunloadzoactionnode();
        case kActionHideUnhideWorld: return new SWhideunhidezoactionnode();
        case kActionUnlistedAlterEgo: return new SWsetalteregoactionnode(1);
        case kActionToggleHotspotAlterEgo: return new SWsetalteregoactionnode(2);
        // Kinds without a class of their own, such as 6 (System beep), and unknown type ids get
        // the plain node. The result is therefore never null, and a caller can go on reading the
        // record's common part.
        default: {
            auto* n = new SWactionnode();
            // The mouse pointer kind starts out with one word parameter of 0.
            if (type == kActionSetMousePointer) {
                uint32_t zero = 0;
                n->addparameter(&zero, kParamWord, true);
            }
            return n;
        }
    }
}
