// The node class of each action kind, and the readers of the kinds' record tails, each beside its
// node class: the fields a kind stores after its parameters, by the record's variant and the
// file's version. The transform node's tail is its channel's record, read where the channels live.
#include "interact/actions/ActionNodes.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "interact/actions/ActionChannel.h"
#include "interact/actions/ActionKinds.h"
#include "interact/events/EventHost.h"
#include "interact/events/Events.h"
#include "interact/Limits.h"
#include "interact/RecordReading.h"
#include "scene/textures/TexPROC.h"

#include <unordered_set>

using namespace tvx::interact;

namespace {
// The file version (decimal) from which hide and stop-sequence records carry their added fields.
constexpr uint32_t kVersionSubtreeAndStopIds = 900;
}  // namespace

// Fills the fields in the order the record stores them; the reader has no field names, so moving
// one line would shift each value after it. The result is true even after a short read, because
// SWactionnode::Load tests the reader's error state once the tail is done.
bool SWplayactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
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
    subtree = read_flag(file);
    file->Get(submotion);
    file->Get(keyframe);
    file->Get(morphmask);
    file->Get(morphtime);
    return true;
}

bool SWarcballactionnode::ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t) {
    // The variant is the position of the record's tag in the kind's row, counted from 0 by
    // action_record. Variant 0 stores no tail and leaves the modes and speeds as constructed,
    // variant 1 adds the button modes, and variant 2 adds the six speeds after them.
    if (variant != 1 && variant != 2) return true;
    for (uint8_t& mode : buttonmodes) file->Get(mode);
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
    file->Get(rotation.x);
    file->Get(rotation.y);
    file->Get(rotation.z);
    // The w component is stored last, after x, y and z.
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
    // Records below version 900 end before the ids, so reading a count here would eat into
    // whatever follows. A node without a world or host gets version 0 from load_version and is
    // therefore read as an old record.
    if (version < kVersionSubtreeAndStopIds) return true;
    int32_t count = 0;
    // Each id takes four bytes, the size the count is checked against along with the upper limit.
    if (!read_count(file, count, 4, tvx::interact::kMaxActionIds)) return false;
    // A read error ends the loop early; the ids gathered so far stay in the list, and Load then
    // reports the failure.
    for (int32_t i = 0; i < count && file->IsError() == 0; ++i) {
        auto* s = new SWstopsequencenode();
        file->Get(s->id);
        ids.add(s);
    }
    return true;
}

// Only the handles are read here. The properties are looked up at the first call of getproptotest
// or getproptocomparewith, through resolve.
bool SWconditionalactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    file->Get(totesthandle);
    file->Get(tocomparehandle);
    // A compare handle of 0 means the test is against a constant, and only then does the record
    // hold that float. Reading it in the other case would take the bytes of the operator that
    // follows.
    if (tocomparehandle == 0) {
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
    if (!read_count(file, count, 4, tvx::interact::kMaxActionIds)) return false;
    std::unordered_set<int32_t> listed;
    // The set starts with the ids the node already holds, so a record read into a filled list adds
    // no second entry for them.
    for (SWlistnode* s = ids.getfirst(); s; s = s->next) listed.insert(static_cast<SWstannode*>(s)->id);
    for (int32_t i = 0; i < count && file->IsError() == 0; ++i) {
        int32_t id = 0;
        file->Get(id);
        // The insert reports false for an id already seen: a record listing 5, 7, 5 leaves one
        // entry for 5 and one for 7. The id has been read by then, so skipping it keeps the reader
        // in step.
        if (!listed.insert(id).second) continue;
        auto* s = new SWstannode();
        s->id = id;
        ids.add(s);
    }
    return true;
}

bool SWhideunhideactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t version) {
    // Older records lack the flag, and subtree then keeps the value it was constructed with.
    if (version >= kVersionSubtreeAndStopIds) subtree = read_flag(file);
    return true;
}

bool SWresetactionnode::ReadTail(CTvx_HunkFile* file, int32_t variant, uint32_t) {
    subtree = read_flag(file);
    // The first record form has no separate rotation and translation flags; legacyfull marks a
    // node that came from it. The other forms store both flags instead.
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
    // Only variant 1 stores the gradient and offset; for variant 0 they stay as constructed.
    if (variant == 1) {
        file->Get(gradient);
        file->Get(offset);
    }
    return true;
}

// Only the start kind stores a tail; the stop kind's record ends with its parameters.
bool SWparticlesactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    // The start and stop kinds share this class, so the kind's type id decides whether there is a
    // tail. A node without a kind reads nothing either.
    if (!kind || kind->gettype() != kActionStartParticleEmission) return true;
    start = read_flag(file);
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
    // Variant 0 has no flag in its record, so isreference stays as constructed.
    if (variant == 1) isreference = read_flag(file);
    return true;
}

bool SWimportzoactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    setrootname(read_text(file).get());
    file->Get(word);
    file->Get(bytes[0]);
    file->Get(bytes[1]);
    placement.Load(file);
    // A placement is used only when its corner element is 1; otherwise the corner is made 1 so
    // that the matrix stays usable, and the placement is ignored.
    useplacement = placement(3, 3) == 1.0f;
    // This must come after the comparison above, which would otherwise hold for every matrix. A
    // stored corner of 0 gives useplacement false and a corner of 1; the comparison is exact, so
    // 0.999 is refused as well.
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
    file->Get(mode);
    return true;
}

// Expands to one case for each row of ActionKinds.def, so a new row brings its node class with it,
// and two rows with the same type id do not compile. A type without a row gets the plain base
// node. The caller receives a newly allocated node.
SWactionnode* make_action_node(int32_t type) {
    SWactionnode* node = nullptr;
    switch (type) {
#define TVX_ACTION_KIND(Name, type, name, group, tags, node_class, ...) \
    case type: node = new node_class; break;
#include "interact/actions/ActionKinds.def"
#undef TVX_ACTION_KIND
        default: node = new SWactionnode(); break;
    }
    // A cursor bank's parameter is 0 until its record gives one.
    if (const ActionKindRow* row = action_kind(type); row && row->parameters == ActionParameters::kCursorBank) {
        // load_parameters finds this first parameter and overwrites its content instead of adding
        // another, so the node keeps a single word.
        uint32_t zero = 0;
        node->addparameter(&zero, kParamWord, true);
    }
    return node;
}

// ---------------------------------------------------------------------------------------------
// Copies of the settings, the conditional's property cache, the transform node's channel and the
// background node's texture

namespace {

// A copy of the class's own settings (the fields after the base), as SClone makes it.
template <class T, class... Fields>
SWactionnode* copy_settings(const T& from, Fields T::*... fields) {
    // Starts from a default-constructed node and assigns just the members passed in. A setting
    // added to a class has to be added to its SClone call too, or copies silently get the default.
    // Array members cannot be assigned this way, so classes that have them copy element by
    // element.
    auto* c = new T();
    ((c->*fields = from.*fields), ...);
    return c;
}

}  // namespace

// Copies each of the fields that ReadTail fills; a field added there belongs here as well. The
// base part, such as the id and the parameters, is not carried over here.
SWactionnode* SWplayactionnode::SClone() {
    auto* c = new SWplayactionnode();
    c->morphmask = morphmask;
    c->subtree = subtree;
    c->repeat = repeat;
    c->repeatcount = repeatcount;
    c->legacya = legacya;
    c->legacyb = legacyb;
    c->legacyc = legacyc;
    c->fromcurrent = fromcurrent;
    c->startframe = startframe;
    c->endframe = endframe;
    c->useretarget = useretarget;
    c->retargettime = retargettime;
    c->morphtime = morphtime;
    c->submotion = submotion;
    return c;
}

SWactionnode* SWseekactionnode::SClone() {
    return copy_settings(*this, &SWseekactionnode::morphmask, &SWseekactionnode::subtree, &SWseekactionnode::keyframe,
                         &SWseekactionnode::morphtime, &SWseekactionnode::submotion);
}

SWactionnode* SWarcballactionnode::SClone() {
    auto* c = new SWarcballactionnode();
    for (int i = 0; i < 3; ++i) c->buttonmodes[i] = buttonmodes[i];
    for (int i = 0; i < 6; ++i) c->speeds[i] = speeds[i];
    return c;
}

SWactionnode* SWtranslateactionnode::SClone() {
    return copy_settings(*this, &SWtranslateactionnode::vector, &SWtranslateactionnode::period,
                         &SWtranslateactionnode::repeat);
}

SWactionnode* SWrotateactionnode::SClone() {
    return copy_settings(*this, &SWrotateactionnode::rotation, &SWrotateactionnode::period, &SWrotateactionnode::repeat);
}

SWactionnode* SWstopsequenceactionnode::SClone() {
    auto* c = new SWstopsequenceactionnode();
    for (SWlistnode* n = ids.getfirst(); n; n = n->next) {
        // List entries are linked through their own next pointer, so one entry cannot stand in two
        // lists and the copy needs entries of its own.
        auto* s = new SWstopsequencenode();
        s->id = static_cast<SWstopsequencenode*>(n)->id;
        c->ids.add(s);
    }
    return c;
}

// Sets the link and the handle together, so that resolve cannot later look up a handle belonging
// to another property. Null leaves the handle at 0.
void SWconditionalactionnode::setproptotest(SWproperty2* p) {
    totest_.set(p);
    totesthandle = p ? p->gethandle() : 0;
}

// Null sets the handle to 0, the same value by which a record says that the comparison is with the
// constant.
void SWconditionalactionnode::setproptocomparewith(SWproperty2* p) {
    tocompare_.set(p);
    tocomparehandle = p ? p->gethandle() : 0;
}

SWproperty2* SWconditionalactionnode::resolve(tvx::interact::PropertyLink& cache, uint32_t handle) {
    // The look-up runs only while the link is empty, so it is tried again at the next call if the
    // link is still empty. Without a world or host nothing is looked up and the link is returned
    // as it stands.
    if (!cache)
        if (SWeventhost* w = world ? world->gethost() : nullptr) cache.set(w->getpropertyfromhandle(handle));
    return cache.get();
}

SWproperty2* SWconditionalactionnode::getproptotest() { return resolve(totest_, totesthandle); }
SWproperty2* SWconditionalactionnode::getproptocomparewith() { return resolve(tocompare_, tocomparehandle); }

// The constructor and destructor are defined where the channel's full type is known, which the
// owning pointer needs to destroy it.
SWtransformactionnode::SWtransformactionnode() = default;
SWtransformactionnode::~SWtransformactionnode() = default;

int32_t SWtransformactionnode::GetDuration(int32_t& repeats, int32_t* frames) {
    if (!channel_) return SWactionnode::GetDuration(repeats, frames);
    // A repeat count of 0 stands for a channel that loops, whatever count the channel itself
    // holds.
    repeats = channel_->ActionLoops() ? 0 : channel_->ActionRepeats();
    const float ms = channel_->ActionDuration();
    // The frame count assumes 30 frames per second: 1500 ms gives 1500 * 30 / 1000 = 45 frames.
    // Callers that do not need it pass null.
    if (frames) *frames = tvx::ftoi(double(ms) * 30.0 / 1000.0);
    return tvx::ftoi(ms);
}

void SWtransformactionnode::StretchDuration(double factor) {
    if (channel_) channel_->StretchAction(float(factor));
}

// Takes ownership of the channel and destroys the one held before; null just drops the held one.
// The channel is bound to the id the node has now, so a later change of id needs a new binding, as
// ReadTail does.
void SWtransformactionnode::SetController(SWactionchannel* channel) {
    if (channel) channel->BindAction(id);
    // Setting the same channel again must not reach the reset, which would delete the channel and
    // keep a pointer to it.
    if (channel != channel_.get()) channel_.reset(channel);
}

// The tail of a channel kind is its channel's record; the channel answers to the node's stored id.
bool SWtransformactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    if (!channel_) return true;
    const bool ok = channel_->ReadActionRecord(file);
    // Load has stored the record's id in the node before it calls ReadTail, so this replaces the
    // binding made when the channel was attached. It is done even when the channel's record fails.
    channel_->BindAction(id);
    return ok;
}

// An id already listed is left alone, which keeps the rule that each id appears once;
// RemoveControllerID relies on it by stopping at the first match.
void SWstoptransformactionnode::AddControllerID(int32_t id) {
    for (SWlistnode* n = ids.getfirst(); n; n = n->next)
        if (static_cast<SWstannode*>(n)->id == id) return;
    auto* s = new SWstannode();
    s->id = id;
    ids.add(s);
}

void SWstoptransformactionnode::RemoveControllerID(int32_t id) {
    for (SWlistnode* n = ids.getfirst(); n; n = n->next)
        if (static_cast<SWstannode*>(n)->id == id) {
            ids.remove(n);
            // The walk ends here because the removed entry's next pointer must not be followed any
            // more.
            return;
        }
}

SWsetbackgroundactionnode::SWsetbackgroundactionnode() = default;
SWsetbackgroundactionnode::~SWsetbackgroundactionnode() = default;

// Takes ownership and destroys the previous texture, except when the same one is passed again.
// Null drops it, and GetTexture then falls back to the texture found by name.
void SWsetbackgroundactionnode::SetOwnedTexture(CTvx_TexPROC* texture) {
    if (texture != owned_.get()) owned_.reset(texture);
}

CTvx_Texture* SWsetbackgroundactionnode::GetTexture() const {
    // An owned texture takes precedence over one found by name, even when both are set. The result
    // may be null when there is neither.
    if (owned_) return owned_.get();
    return found_.get();
}

SWactionnode* SWsetbackgroundactionnode::SClone() {
    auto* c = new SWsetbackgroundactionnode();
    for (int i = 0; i < 3; ++i) c->color[i] = color[i];
    c->mode = mode;
    // An owned texture is duplicated; a texture found by name is found again by the copy.
    if (owned_) c->owned_.reset(owned_->CloneThis());
    c->SetTextureName(texturename_.get());
    return c;
}

SWactionnode* SWhideunhideactionnode::SClone() {
    // No record tail stores hide; it is fixed at construction, so the copy has to receive it
    // through the constructor.
    auto* c = new SWhideunhideactionnode(hide);
    c->subtree = subtree;
    return c;
}

SWactionnode* SWresetactionnode::SClone() {
    return copy_settings(*this, &SWresetactionnode::resetrotation, &SWresetactionnode::resettranslation,
                         &SWresetactionnode::subtree, &SWresetactionnode::legacyfull);
}

SWactionnode* SWstereocameraactionnode::SClone() {
    auto* c = new SWstereocameraactionnode(on);
    c->stereotype = stereotype;
    c->gradient = gradient;
    c->offset = offset;
    return c;
}

SWactionnode* SWparticlesactionnode::SClone() {
    auto* c = new SWparticlesactionnode(start);
    c->unused = unused;
    return c;
}

SWactionnode* SWplaysoundactionnode::SClone() {
    return copy_settings(*this, &SWplaysoundactionnode::loop, &SWplaysoundactionnode::times,
                         &SWplaysoundactionnode::startposition, &SWplaysoundactionnode::endposition);
}

SWactionnode* SWmessagetohostactionnode::SClone() {
    return copy_settings(*this, &SWmessagetohostactionnode::isreference);
}

SWactionnode* SWimportzoactionnode::SClone() {
    // The address is not part of the record tail either, so it is handed to the constructor.
    auto* c = new SWimportzoactionnode(url_.get());
    c->setrootname(root_.get());
    c->word = word;
    c->bytes[0] = bytes[0];
    c->bytes[1] = bytes[1];
    c->placement = placement;
    // The flag is copied rather than derived again: after ReadTail the corner element is 1 whether
    // or not the placement is used, so the matrix no longer tells.
    c->useplacement = useplacement;
    return c;
}

SWactionnode* SWunloadzoactionnode::SClone() {
    return copy_settings(*this, &SWunloadzoactionnode::first, &SWunloadzoactionnode::second);
}

SWactionnode* SWhideunhidezoactionnode::SClone() {
    return copy_settings(*this, &SWhideunhidezoactionnode::hide, &SWhideunhidezoactionnode::first,
                         &SWhideunhidezoactionnode::second);
}

SWactionnode* SWsetalteregoactionnode::SClone() { return new SWsetalteregoactionnode(mode); }

// The Java class and method belong to the kind, not to the node's parameters, so each node carries
// a kind object of its own. Its name comes from the row of kType, which must therefore exist in
// ActionKinds.def.
SWjavacallbackactionnode::SWjavacallbackactionnode(const char* javaclass, const char* javamethod) {
    own_kind_.setname(action_kind(kType)->name);
    own_kind_.settype(kType);
    own_kind_.setjavaclass(javaclass);
    own_kind_.setjavamethod(javamethod);
    // The pointer leads into this very node, so it is valid only as long as the node lives.
    kind = &own_kind_;
}

SWactionnode* SWjavacallbackactionnode::SClone() {
    // The copy is built through the constructor so that its kind points to its own member; copying
    // the pointer would tie it to this node's lifetime.
    return new SWjavacallbackactionnode(own_kind_.getjavaclass(), own_kind_.getjavamethod());
}
