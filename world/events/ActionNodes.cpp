// Action node classes: copies of their settings, the conditional's property cache, the
// transform node's channel and its record, the background node's texture, and the making of a
// node with its channel.
#include "interact/ActionNodes.h"

#include "anim/channels/MotionKeyframes.h"
#include "anim/channels/MotionKinds.h"
#include "anim/channels/MotionTrackball.h"
#include "fileformat/io/Bytes.h"
#include "interact/ActionKinds.h"
#include "interact/EventHost.h"
#include "interact/Events.h"
#include "scene/textures/TexPROC.h"

using namespace tvx::interact;

namespace {

// A copy of the class's own settings (the fields after the base), as SClone makes it.
template <class T, class... Fields>
SWactionnode* copy_settings(const T& from, Fields T::*... fields) {
    // Only the listed fields are assigned, so the base's id, world and kind stay as the default
    // constructor leaves them. A setting added to a class has to be added to its SClone list too,
    // or its copies silently fall back to the default.
    auto* c = new T();
    ((c->*fields = from.*fields), ...);
    return c;
}

}  // namespace

// Field by field like copy_settings, and with the same limit: the settings go over, the node's
// identity and its place in an event do not.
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
    // The arrays go over element by element. The bounds, 3 modes and 6 speeds, are written out
    // here and must follow any change to the arrays' sizes.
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
    // The copy gets list nodes of its own. Entries are chained through their own next pointer, so
    // adding the source's entries to a second list would tangle both.
    for (SWlistnode* n = ids.getfirst(); n; n = n->next) {
        auto* s = new SWstopsequencenode();
        s->id = static_cast<SWstopsequencenode*>(n)->id;
        c->ids.add(s);
    }
    return c;
}

// Link and handle are set together so that they name the same property. A null property stores
// handle 0, which is what resolve then looks up as long as the link is empty.
void SWconditionalactionnode::setproptotest(SWproperty2* p) {
    totest_.set(p);
    totesthandle = p ? p->gethandle() : 0;
}

void SWconditionalactionnode::setproptocomparewith(SWproperty2* p) {
    tocompare_.set(p);
    tocomparehandle = p ? p->gethandle() : 0;
}

// The lookup is put off until a property is first asked for, since it needs a world and that
// world's host. Without either the link stays as it is and the result is whatever it holds. While
// the link tests empty, each call asks the host again, so a property that appears later can still
// be found.
SWproperty2* SWconditionalactionnode::resolve(tvx::interact::PropertyLink& cache, uint32_t handle) {
    if (!cache)
        if (SWeventhost* w = world ? world->gethost() : nullptr) cache.set(w->getpropertyfromhandle(handle));
    return cache.get();
}

// Both getters go through resolve, each with its own link and handle, so a node that has only its
// handles gets its properties on first reading.
SWproperty2* SWconditionalactionnode::getproptotest() { return resolve(totest_, totesthandle); }
SWproperty2* SWconditionalactionnode::getproptocomparewith() { return resolve(tocompare_, tocomparehandle); }

// Constructor and destructor are defined here because channel_ owns its channel, and deleting it
// needs the full channel type, which this file's includes supply.
SWtransformactionnode::SWtransformactionnode() = default;
SWtransformactionnode::~SWtransformactionnode() = default;

// Without a channel the base class answers. Otherwise the channel's milliseconds are returned, and
// the optional frames count is worked out at 30 frames a second: 2000 ms gives 2000 * 30 / 1000 =
// 60 frames.
int32_t SWtransformactionnode::GetDuration(int32_t& repeats, int32_t* frames) {
    if (!channel_) return SWactionnode::GetDuration(repeats, frames);
    // A looping channel reports 0 repeats whatever its own repeat count says, so a caller must not
    // read 0 as "plays no time at all".
    repeats = channel_->GetLoop() ? 0 : channel_->GetRepeatCount();
    const float ms = channel_->GetDuration();
    if (frames) *frames = tvx::ftoi(double(ms) * 30.0 / 1000.0);
    return tvx::ftoi(ms);
}

void SWtransformactionnode::StretchDuration(double factor) {
    if (channel_) channel_->StretchDuration(float(factor));
}

// The node takes ownership, and the channel it held before is deleted; null just drops the old
// one. Passing the channel already held renews its action id but skips the reset, which would
// otherwise delete the channel that is being kept.
void SWtransformactionnode::SetController(CTvx_MotionChannel* channel) {
    if (channel) channel->SetActionID(id);
    if (channel != channel_.get()) channel_.reset(channel);
}

// The tail of a channel kind is its channel's record; the channel answers to the node's stored id.
bool SWtransformactionnode::ReadTail(CTvx_HunkFile* file, int32_t, uint32_t) {
    if (!channel_) return true;
    const bool ok = channel_->Load(file);
    // Set after Load so that the node's id wins over any id the record put into the channel. This
    // happens even when Load fails, and the failure is still returned.
    channel_->SetActionID(id);
    return ok;
}

// The list works as a set: an id already present is not added a second time.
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
            // Only the first match is removed, which is enough for a list filled through
            // AddControllerID. Returning at once also keeps the loop from reading n->next after
            // the entry has left the list.
            ids.remove(n);
            return;
        }
}

SWsetbackgroundactionnode::SWsetbackgroundactionnode() = default;
SWsetbackgroundactionnode::~SWsetbackgroundactionnode() = default;

// Ownership passes to the node, under the same guard as in SetController: handing in the texture
// already owned must not delete it.
void SWsetbackgroundactionnode::SetOwnedTexture(CTvx_TexPROC* texture) {
    if (texture != owned_.get()) owned_.reset(texture);
}

// The owned texture comes before one found by name. The pointer still belongs to this node, so the
// caller must not delete it.
CTvx_Texture* SWsetbackgroundactionnode::GetTexture() const {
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
    // The hide flag goes in through the constructor, and only the remaining setting is assigned.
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
    // The address goes through the constructor and the root name through its setter, so the copy
    // manages strings of its own; the plain fields follow by assignment.
    auto* c = new SWimportzoactionnode(url_.get());
    c->setrootname(root_.get());
    c->word = word;
    c->bytes[0] = bytes[0];
    c->bytes[1] = bytes[1];
    c->placement = placement;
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

SWjavacallbackactionnode::SWjavacallbackactionnode(const char* javaclass, const char* javamethod) {
    own_kind_.setname("Java callback");
    own_kind_.settype(kType);
    own_kind_.setjavaclass(javaclass);
    own_kind_.setjavamethod(javamethod);
    // kind points into the node itself here, not at a kind from outside. The node must therefore
    // not be copied member by member, or the copy's kind would point into the original.
    kind = &own_kind_;
}

SWactionnode* SWjavacallbackactionnode::SClone() {
    // Going through the constructor gives the copy its own own_kind_, with kind pointing at it.
    return new SWjavacallbackactionnode(own_kind_.getjavaclass(), own_kind_.getjavamethod());
}

namespace {

// The caller owns the result; null means the kind has no channel. Classes that serve several kinds
// are switched by ChangeType before they are handed out: CTvx_MotionXYZ becomes 2 for rotation, 3
// for translation and 11 for scale.
CTvx_MotionChannel* make_channel(int32_t type) {
    switch (type) {
        case kActionRotationXYZ: {
            auto* c = new CTvx_MotionXYZ();
            c->ChangeType(2);
            return c;
        }
        case kActionRotationLookAt: return new CTvx_MotionOrientationTrackTarget();
        case kActionTranslationXYZ: {
            auto* c = new CTvx_MotionXYZ();
            c->ChangeType(3);
            return c;
        }
        case kActionAnimationPlay: return new CTvx_MotionKeyframes();
        case kActionArcball: return new CTvx_MotionTrackball();
        case kActionAnimationJumpTo: return new CTvx_MotionKeyframesJumpTo();
        case kActionVertexAnimationPlay: return new CTvx_MotionVertexKeyframes();
        case kActionVertexAnimationJumpTo: {
            // The same class as for playing vertex animation; type 8 turns it into the jump-to
            // form.
            auto* c = new CTvx_MotionVertexKeyframes();
            c->ChangeType(8);
            return c;
        }
        case kActionScaleXYZ: {
            auto* c = new CTvx_MotionXYZ();
            c->ChangeType(11);
            return c;
        }
        case kActionUnlistedMaterialChannel: return new CTvx_MotionMaterial();
        case kActionSpeechScript: return new CTvx_MotionBVSpeech();
        default: return nullptr;  // 52
    }
}

}  // namespace

// Creates the node class of the kind, numbers it and appends it; a transform node gets its
// channel under its final id.
SWactionnode* SWevent::addaction(SWaction* kind) {
    // A null kind becomes type -1. The node is used right away without a check, so
    // make_action_node has to return a node for every type, -1 included.
    const int32_t type = kind ? kind->gettype() : -1;
    SWactionnode* node = make_action_node(type);
    node->id = parent_ ? parent_->getnextactionid() : -1;
    node->world = parent_;
    node->kind = kind;
    attachaction(node);
    // Must follow the numbering above, because SetController copies node->id into the channel. The
    // channel is made only once the node is known to be a transform node, so it always has an
    // owner.
    if (auto* t = dynamic_cast<SWtransformactionnode*>(node))
        if (CTvx_MotionChannel* c = make_channel(type)) t->SetController(c);
    return node;
}
