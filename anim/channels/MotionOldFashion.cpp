// The legacy action controller: its actions' start and stop with the sequences that wait for
// them, its step, and the node matrices it finalises.
#include "anim/channels/MotionOldFashion.h"

#include "anim/channels/MeshWriter.h"
#include "fileformat/io/Bytes.h"
#include "interact/actions/Action.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/RunningSequence.h"
#include "scene/mesh/Mesh.h"
#include "nodes/CameraNode.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "nodes/VertexAnim.h"
#include "nodes/NodeHost.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using tvx::anim::record_float;
using tvx::nodes::kNodeCamera;
using tvx::nodes::kNodeMesh;

namespace {

// Milliseconds of a key range at 30 frames per second.
constexpr double kRangeFrameMs = 33.333333333333336;
// A repeating translation or rotation stored with no period has one period per millisecond.
constexpr float kShortestPeriod = 1.0f;

SWrunningsequence* legacy_sequence(SWactionnode* action) {
    return action ? action->legacysequence : nullptr;
}

// The sequence that waits for a replaced action does not resume.
void finish(SWactionnode* action) {
    if (SWrunningsequence* s = legacy_sequence(action)) s->SetFinished(true);
}

// The sequence waits while the action runs.
void block(SWactionnode* action) {
    if (SWrunningsequence* s = legacy_sequence(action)) s->Block();
}

// The sequence that waits for a running action resumes when the action stops.
void release(SWactionnode* action) {
    if (SWrunningsequence* s = legacy_sequence(action)) s->UnBlock();
}

// The movable parent of a node, or none.
SWmovable* movable_parent(const SWmovable* node) { return tvx::nodes::as_movable(node->getparent()); }

// The node as a mesh node with a vertex store, or none.
SWmeshnode* vertex_node(SWmovable* node) {
    if (!node || !(node->gettype() & kNodeMesh)) return nullptr;
    auto* mesh = static_cast<SWmeshnode*>(node);
    return mesh->getvertexanim() ? mesh : nullptr;
}

// The base global transform of the camera of the world's first window; the identity when the
// node is in no world's tree or that window has no camera.
CTvx_Matrix first_camera_base(SWmovable* node) {
    SWnode* root = node->getroot();
    SWnodehost* world = root ? static_cast<SWrootnode*>(root)->gethost() : nullptr;
    SWcameranode* camera = world ? world->getfirstwindowcamera() : nullptr;
    return camera ? camera->getbaseglobalxform() : CTvx_Matrix();
}

// The key matrix taken out of a composed move: the node's local transform is kept free of it.
CTvx_Matrix composed_without_key(CTvx_Matrix move, CTvx_Matrix key) {
    CTvx_Matrix c;
    comp_mov(move, key, c);
    return c * key.Inv();
}

// Zeroes the translation components that the lock bits name.
void mask_translation(CTvx_Matrix& m, uint8_t lock) {
    if (lock & tvx::nodes::kLockX) m(0, 3) = 0.0f;
    if (lock & tvx::nodes::kLockY) m(1, 3) = 0.0f;
    if (lock & tvx::nodes::kLockZ) m(2, 3) = 0.0f;
}

// Key numbers are computed in 64 bits and stored in 32: outside the range they saturate.
int32_t to_key(int64_t k) { return int32_t(std::clamp<int64_t>(k, INT32_MIN, INT32_MAX)); }
uint32_t to_play_key(int64_t k) { return uint32_t(std::clamp<int64_t>(k, 0, INT32_MAX)); }

// A frame offset truncated toward zero; beyond any range of keys it saturates, and a value that
// is not a number is 0.
int64_t frame_offset(double v) {
    constexpr double kFar = 1099511627776.0;  // 2^40
    if (!(v == v)) return 0;
    return int64_t(std::clamp(v, -kFar, kFar));
}

// The sub-motion offset: the first key of the node's first motion's range of that id; 0 without.
int64_t offset_of(SWmovable* node, uint32_t id) {
    SWmotion* motion = node ? node->getfirstmotion() : nullptr;
    SWsubmotion* s = motion ? motion->getsubmotion(id) : nullptr;
    return s ? s->getfirstkey() : 0;
}

bool has_submotion(SWmovable* node, uint32_t id) {
    SWmotion* motion = node ? node->getfirstmotion() : nullptr;
    return motion && motion->getsubmotion(id);
}

// Key n of the node's first motion in list order (past the last: the last; below 0: the first),
// the identity without a motion.
CTvx_Matrix key_of(SWmovable* node, int64_t n) {
    SWmotion* motion = node ? node->getfirstmotion() : nullptr;
    return motion ? *motion->getkeymat(to_play_key(n), false) : CTvx_Matrix();
}

// A record's seconds as milliseconds, in the precision the timings use.
double seconds_ms(double seconds) { return double(record_float(seconds)) * 1000.0; }

// v times n, in the precision of the per-period step.
CTvx_Vector scaled(const CTvx_Vector& v, double n) {
    return CTvx_Vector(float(double(v.x) * n), float(double(v.y) * n), float(double(v.z) * n));
}

// The rotation q applied n times, as one rotation: its angle n times over, taken modulo whole
// turns in double precision, so that a long pause costs one step and no drift of a product of
// many matrices. The axis is q's; a q that is not of unit length counts as its direction.
CTvx_Matrix power(const CTvx_Quaternion& q, uint64_t n) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double s = std::sqrt(x * x + y * y + z * z);
    if (!(s > 0.0) || !std::isfinite(s) || !std::isfinite(w)) return CTvx_Matrix();
    constexpr double kTurn = 6.283185307179586;
    const double half = std::fmod(double(n) * std::atan2(s, w), kTurn);
    const double k = std::sin(half) / s;
    return CTvx_Quaternion(float(x * k), float(y * k), float(z * k), float(std::cos(half))).matrix();
}

// Whole periods in e (at least one period long), saturating far beyond any real run.
uint64_t whole_periods(double e, double period) {
    const double n = std::floor(e / period);
    if (!(n < 1.8e19)) return UINT64_MAX;
    return n < 1.0 ? 0 : uint64_t(n);
}

}  // namespace

CTvx_MotionOldFashion::CTvx_MotionOldFashion(SWmovable* node) : CTvx_MotionChannel(tvx::anim::kChannelLegacy) {
    node_.set(node);
    SetLoop(true);
    SetInfinite(true);
}

CTvx_MotionOldFashion::~CTvx_MotionOldFashion() = default;

// ---------------------------------------------------------------------------------------------
// Starting and stopping actions

void CTvx_MotionOldFashion::StartTranslateAction(SWtranslateactionnode* action) {
    if (!action) return;
    finish(translate_.get());
    translation_start_ = GetCurrentTime();
    translate_.set(action);
    previous_translation_ = CTvx_Vector(0.0f, 0.0f, 0.0f);
    block(action);
}

void CTvx_MotionOldFashion::StartRotateAction(SWrotateactionnode* action) {
    if (!action) return;
    finish(rotate_.get());
    rotation_start_ = GetCurrentTime();
    rotate_.set(action);
    previous_rotation_inverse_ = CTvx_Matrix();
    block(action);
}

void CTvx_MotionOldFashion::StartSeekAction(SWseekactionnode* action) {
    if (!action) return;
    finish(play_.get());
    play_.reset();
    finish(seek_.get());
    seek_.reset();
    seek_start_ = GetCurrentTime();
    seek_.set(action);
    InitMorphS();
    block(action);
}

void CTvx_MotionOldFashion::StartPlayAction(SWplayactionnode* action) {
    if (!action) return;
    finish(play_.get());
    finish(seek_.get());
    seek_.reset();
    play_start_ = GetCurrentTime();
    play_.set(action);

    SWmovable* node = node_.get();
    SWmotion* motion = node ? node->getfirstmotion() : nullptr;
    SWmeshnode* mesh = vertex_node(node);
    if (motion && motion->getnumkeys() > 0) {
        // Keys count from the sub-motion's first key.
        if (action->fromcurrent) action->startframe = to_key(int64_t(current_key_) - offset_of(node, action->submotion));
        if (action->endframe < 0) action->endframe = motion->getnumkeys();
    } else if (mesh && mesh->getvertexanim()->getkeyframes() > 0) {
        if (action->fromcurrent) action->startframe = to_key(current_key_);
        if (action->endframe < 0) action->endframe = mesh->getvertexanim()->getkeyframes();
    } else {
        // Nothing to play: the waiting sequence goes on.
        play_.reset();
        return;
    }
    InitMorph();
    repeats_left_ = action->repeatcount;
    forward_ = true;
    const int64_t span = std::llabs(int64_t(action->endframe) - int64_t(action->startframe));
    const float range = action->useretarget ? float(seconds_ms(action->retargettime)) : float(double(span) * kRangeFrameMs);
    play_duration_ = float(seconds_ms(action->morphtime) + double(range));
    block(action);
}

void CTvx_MotionOldFashion::StopTranslateAction() {
    if (!translate_) return;
    release(translate_.get());
    translate_.reset();
}

void CTvx_MotionOldFashion::StopRotateAction() {
    if (!rotate_) return;
    release(rotate_.get());
    rotate_.reset();
}

void CTvx_MotionOldFashion::StopSeekAction() {
    if (!seek_) return;
    release(seek_.get());
    seek_.reset();
}

void CTvx_MotionOldFashion::StopPlayAction() {
    if (!play_) return;
    release(play_.get());
    play_.reset();
}

// ---------------------------------------------------------------------------------------------
// Frames and morphs

int32_t CTvx_MotionOldFashion::GetRelativeFrame(float elapsed) const {
    const SWplayactionnode* a = play_.get();
    if (!a) return 0;
    const int64_t start = a->startframe, end = a->endframe;
    const int64_t span = std::llabs(end - start);
    // The morph time is taken in single precision before it becomes milliseconds.
    const float u = elapsed - record_float(a->morphtime) * 1000.0f + 0.5f;
    int64_t o;
    if (!a->useretarget) {
        o = frame_offset(double(u * 0.03f));
    } else if (const double ms = seconds_ms(a->retargettime); ms > 0.0) {
        o = frame_offset(double(u) * double(span) / ms);
    } else {
        // A range retargeted to no time is at its end at once.
        o = span;
    }
    int64_t frame;
    if (forward_)
        frame = start <= end ? start + o : start - o - 1;
    else
        frame = start <= end ? end - o : end + o;
    frame = std::clamp<int64_t>(frame, 0, std::max<int64_t>(0, std::max(start, end)));
    return to_key(offset_of(node_.get(), a->submotion) + frame);
}

void CTvx_MotionOldFashion::InitMorph() {
    const SWplayactionnode* a = play_.get();
    SWmovable* node = node_.get();
    if (!a || !node || !(seconds_ms(a->morphtime) > 0.0) || !has_submotion(node, a->submotion)) return;
    const int64_t f = offset_of(node, a->submotion);
    prepare_morph(f + (forward_ ? a->startframe : a->endframe), a->morphmask);
}

void CTvx_MotionOldFashion::InitMorphS() {
    const SWseekactionnode* a = seek_.get();
    SWmovable* node = node_.get();
    if (!a || !node || !(seconds_ms(a->morphtime) > 0.0)) return;
    prepare_morph(offset_of(node, a->submotion) + a->keyframe, a->morphmask);
}

void CTvx_MotionOldFashion::prepare_morph(int64_t target, uint8_t mask) {
    SWmovable* node = node_.get();
    CTvx_Matrix from = key_of(node, current_key_);
    CTvx_Matrix to = key_of(node, target);
    mask_translation(from, node->getlockbits());
    mask_translation(to, mask);
    morph_start_rotation_ = from.quaternion();
    morph_end_rotation_ = to.quaternion();
    morph_start_translation_ = from.gettranslation();
    morph_translation_delta_ = to.gettranslation() - from.gettranslation();

    SWmeshnode* mesh = vertex_node(node);
    SWvertexanim* store = mesh ? mesh->getvertexanim() : nullptr;
    if (!store || store->getkeyframes() < 1) return;
    store->takevertexaccess();
    CTvx_Mesh* engine = mesh->getenginemesh();
    const CTvx_Vector* current = engine ? engine->GetVerts() : nullptr;
    // A store may hold fewer positions per frame than the mesh has vertices: only what both hold
    // takes part.
    const int32_t n = current ? std::max(0, std::min(store->getnumvertices(), engine->GetNumVerts())) : 0;
    if (n > morph_vertex_capacity_ || !morph_vertex_starts_) {
        morph_vertex_starts_ = std::make_unique<CTvx_Vector[]>(size_t(std::max(n, 1)));
        morph_vertex_deltas_ = std::make_unique<CTvx_Vector[]>(size_t(std::max(n, 1)));
        morph_vertex_capacity_ = std::max(n, 1);
    }
    int32_t count = 0;
    const CTvx_Vector* frame = store->getvertices(to_key(target), count);
    // A target frame without data leaves the vertices where they are.
    for (int32_t i = 0; i < n; ++i) {
        morph_vertex_starts_[i] = current[i];
        morph_vertex_deltas_[i] = frame && i < count ? frame[i] - current[i] : CTvx_Vector(0.0f, 0.0f, 0.0f);
    }
    morph_vertex_count_ = n;
    store->releasevertexaccess();
}

void CTvx_MotionOldFashion::show_morph(float t) {
    key_matrix_ = morph_start_rotation_.slerp(morph_end_rotation_, t).matrix();
    key_matrix_.settranslation(morph_start_translation_ + morph_translation_delta_ * t);
    SWmeshnode* mesh = vertex_node(node_.get());
    if (!mesh || !morph_vertex_starts_) return;
    tvx::anim::MeshWriter writer(mesh);
    if (!writer.ready()) return;
    const int32_t n = std::min(writer.count(), morph_vertex_count_);
    for (int32_t i = 0; i < n; ++i) writer.set(i, morph_vertex_starts_[i] + morph_vertex_deltas_[i] * t);
    writer.finish();
}

void CTvx_MotionOldFashion::show_key(int64_t n) {
    SWmovable* node = node_.get();
    key_matrix_ = key_of(node, n);
    SWmeshnode* mesh = vertex_node(node);
    SWvertexanim* store = mesh ? mesh->getvertexanim() : nullptr;
    if (!store || !store->checkvertexaccess()) return;
    tvx::anim::MeshWriter writer(mesh);
    if (writer.ready()) {
        int32_t count = 0;
        if (const CTvx_Vector* frame = store->getvertices(to_key(n), count)) {
            const int32_t m = std::min(writer.count(), count);
            for (int32_t i = 0; i < m; ++i) writer.set(i, frame[i]);
        }
        writer.finish();
    }
    store->releasevertexaccess();
}

// ---------------------------------------------------------------------------------------------
// The step

void CTvx_MotionOldFashion::step_rotation(float now, CTvx_Matrix& m) {
    SWrotateactionnode* a = rotate_.get();
    const CTvx_Quaternion identity;
    const float e = now - rotation_start_;
    const float period = a->period > 0 ? float(a->period) : (a->repeat ? kShortestPeriod : 0.0f);
    CTvx_Matrix r;
    bool ended = false;
    if (e <= period) {
        r = identity.slerp(a->rotation, period > 0.0f ? e / period : 1.0f).matrix();
    } else if (a->repeat) {
        // Whole periods are counted, not walked: a long pause must not cost a loop per period.
        const uint64_t n = whole_periods(e, period);
        r = power(a->rotation, n);
        const float rest = float(double(e) - double(n) * double(period));
        if (rest > 0.0f) r = r * identity.slerp(a->rotation, rest / period).matrix();
        rotation_start_ = now;
        ended = true;
    } else {
        r = a->rotation.matrix();
        StopRotateAction();
        ended = true;
    }
    m = previous_rotation_inverse_ * r;
    previous_rotation_inverse_ = ended ? CTvx_Matrix() : r.Inv();
}

void CTvx_MotionOldFashion::step_translation(float now, CTvx_Matrix& m) {
    SWtranslateactionnode* a = translate_.get();
    const float e = now - translation_start_;
    const float period = a->period > 0 ? float(a->period) : (a->repeat ? kShortestPeriod : 0.0f);
    CTvx_Vector t(0.0f, 0.0f, 0.0f);
    bool ended = false;
    if (e <= period) {
        t = a->vector * (period > 0.0f ? e / period : 1.0f);
    } else if (a->repeat) {
        const uint64_t n = whole_periods(e, period);
        t = scaled(a->vector, double(n));
        const float rest = float(double(e) - double(n) * double(period));
        if (rest > 0.0f) t = t + a->vector * (rest / period);
        translation_start_ = now;
        ended = true;
    } else {
        t = a->vector;
        StopTranslateAction();
        ended = true;
    }
    m.settranslation(t + previous_translation_);
    previous_translation_ = ended ? CTvx_Vector(0.0f, 0.0f, 0.0f) : t * -1.0f;
}

void CTvx_MotionOldFashion::step_play(float now) {
    SWplayactionnode* a = play_.get();
    SWmovable* node = node_.get();
    float e = now - play_start_;
    const double morph = seconds_ms(a->morphtime);
    if (!(double(e) < morph) && e > play_duration_) {
        const bool again = a->repeat || repeats_left_ > 1;
        // A pass with no length (or none that a number can hold) cannot be wrapped by; it ends
        // like a single pass.
        if (!again || !(play_duration_ > 0.0f) || !std::isfinite(play_duration_)) {
            const int64_t end = offset_of(node, a->submotion) + (forward_ ? a->endframe : a->startframe);
            current_key_ = to_play_key(end);
            show_key(end);
            node->setcompletion(1);
            StopPlayAction();
            return;
        }
        // Whole passes are counted, not walked.
        const uint64_t n = whole_periods(e, play_duration_);
        e = float(double(e) - double(n) * double(play_duration_));
        if (!a->repeat) repeats_left_ = int32_t(std::max<int64_t>(INT32_MIN, int64_t(repeats_left_) - int64_t(std::min<uint64_t>(n, INT32_MAX))));
        // The first of the play's legacy flags is its ping-pong flag.
        if (a->legacya && (n & 1)) forward_ = !forward_;
        InitMorph();
        play_start_ = now;
    }
    if (double(e) < morph) {
        show_morph(float(double(e) / morph));
        return;
    }
    current_key_ = to_play_key(GetRelativeFrame(e));
    show_key(current_key_);
}

void CTvx_MotionOldFashion::step_seek(float now) {
    SWseekactionnode* a = seek_.get();
    const float e = now - seek_start_;
    const double morph = seconds_ms(a->morphtime);
    if (double(e) < morph) {
        show_morph(float(double(e) / morph));
        return;
    }
    const int64_t key = offset_of(node_.get(), a->submotion) + a->keyframe;
    current_key_ = to_play_key(key);
    show_key(key);
    StopSeekAction();
}

void CTvx_MotionOldFashion::Update() {
    SWmovable* node = node_.get();
    if (!node) return;
    const float now = GetCurrentTime();
    bool moved = false;
    CTvx_Matrix m;
    if (rotate_ || translate_) moved = true;
    if (rotate_) step_rotation(now, m);
    if (translate_) step_translation(now, m);
    key_matrix_ = CTvx_Matrix();
    if (play_) {
        moved = true;
        step_play(now);
    } else if (SWmotion* motion = node->getfirstmotion()) {
        key_matrix_ = *motion->getkeymat(current_key_, false);
        if (current_key_ != last_key_) moved = true;
    }
    last_key_ = current_key_;
    if (seek_) {
        moved = true;
        step_seek(now);
    }
    // The node's lock bits hold in every step, not only in those that move it: otherwise a
    // locked node would jump back by the locked translation whenever it rests.
    mask_translation(key_matrix_, node->getlockbits());
    const bool arcball = node->getarcball();
    if (arcball) moved = true;
    SetMoved(moved);
    if (!moved) return;

    m = m * node->getpendingxform();
    node->setpendingxform(CTvx_Matrix());
    node->settransform(node->gettransform() * composed_without_key(m, key_matrix_));

    if (!arcball) return;
    node->cleararcball();
    const CTvx_Matrix q = node->getarcballmatrix();
    const CTvx_Matrix local = node->gettransform();
    if (node->gettype() & kNodeCamera) {
        // A camera turns in the axes of the key it shows.
        node->settransform(local * key_matrix_ * q * key_matrix_.Inv());
    } else {
        // Any other node turns as seen from the first window's camera.
        const CTvx_Matrix w = node->getbaseglobalxform().Inv() * first_camera_base(node);
        node->settransform(local * composed_without_key(q.TrasfTrasf(w), key_matrix_));
    }
    node->setarcballmatrix(CTvx_Matrix());
}

void CTvx_MotionOldFashion::FinalizeMatrices() {
    SWmovable* node = node_.get();
    if (!node) return;
    const CTvx_Matrix c = node->gettransform() * key_matrix_;
    node->setcurxform(c);
    node->setglobalxform(c);
    SWmovable* parent = movable_parent(node);
    if (parent) node->setglobalxform(parent->getglobalxform() * c);
    node->setbaseglobalxform(parent ? parent->getbaseglobalxform() * node->gettransform() : node->gettransform());
}

CTvx_MotionChannel* CTvx_MotionOldFashion::Clone() {
    auto* c = new CTvx_MotionOldFashion(nullptr);
    Copy(c);
    return c;
}
