// The header check of a world stream and the two unpackers.
#include "plugin/browser/Unpacker.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "plugin/player/Browser.h"
#include "plugin/browser/ErrorManager.h"
#include "plugin/player/HostWorld.h"
#include "plugin/Limits.h"
#include "scene/Object.h"
#include "world/subworld/SubWorlds.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The header compares its version characters as big-endian numbers, so that "0940" < "0941" <
// "1000" reads as it does on paper. The loader takes the same characters as little-endian codes
// (tvx::fourcc): the two must never be mixed.
constexpr uint32_t header_number4(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
constexpr uint32_t header_number2(const unsigned char* p) { return uint32_t(p[0]) << 8 | uint32_t(p[1]); }

constexpr unsigned char kMagic[4] = {'T', 'v', 'x', 'F'};
constexpr unsigned char kViewerVersion[4] = {'0', '9', '4', '0'};
constexpr unsigned char kViewerMajor[2] = {'0', '9'};
constexpr unsigned char kVersion1[2] = {'0', '1'};

// The version-dialog answers.
constexpr int kLoadAnyway = 1;
constexpr int kFetchUpgrade = 2;

int ask_minor(const TarvexError& identity) {
    return TvxErrorManager ? TvxErrorManager->PresentMinorVersionErrorDialog(identity) : kLoadAnyway;
}

int ask_major(const TarvexError& identity) {
    return TvxErrorManager ? TvxErrorManager->PresentMajorVersionErrorDialog(identity) : 0;
}

}  // namespace

// ---- header ----

TvxPUnpacker::EHeaderInfo TvxPUnpacker::IdentifyHeader(const char* data, int32_t length) {
    if (identified_ || !data || length <= 0) return kHeaderAccepted;
    const int32_t room = int32_t(sizeof header_) - headercount_;
    if (length <= room) {
        std::memcpy(header_ + headercount_, data, size_t(length));
        headercount_ += length;
        return kHeaderAccepted;
    }
    std::memcpy(header_ + headercount_, data, size_t(room));
    headercount_ = int32_t(sizeof header_);
    identified_ = true;
    if (std::memcmp(header_, kMagic, sizeof kMagic) != 0) return kHeaderNotWorld;
    if (std::memcmp(header_ + 4, kVersion1, sizeof kVersion1) == 0) return kHeaderVersion1;
    if (header_number4(header_ + 4) <= header_number4(kViewerVersion)) return kHeaderAccepted;
    if (header_number2(header_ + 4) <= header_number2(kViewerMajor)) return kHeaderNewerMinor;
    return kHeaderNewerMajor;
}

bool TvxPUnpacker::Admit(int32_t length) {
    if (length < 0 || length > tvx::plugin::kMaxStreamBytes - buffered_) return false;
    buffered_ += length;
    return true;
}

// ---- main world ----

TvxPWorldUnpacker::TvxPWorldUnpacker(TvxPBrowser& player) : player_(player), world_(player.GetWorld()) {}

void TvxPWorldUnpacker::abort_load() {
    StopStream();
    player_.LoadAbortedSignal();
    player_.SetNextState(RvxStateLoadAborted);
}

bool TvxPWorldUnpacker::CheckHeaderInfo(EHeaderInfo info) {
    int answer = 0;
    switch (info) {
    case kHeaderAccepted:
        return true;
    case kHeaderVersion1:
        player_.EnableVersion1();
        return true;
    case kHeaderNewerMinor:
        answer = ask_minor(TvxErr_ZoVersionMinor);
        break;
    case kHeaderNewerMajor:
        answer = ask_major(TvxErr_ZoVersionMajor);
        break;
    case kHeaderNotWorld:
        answer = ask_major(TvxErr_ZoVersionUnknown);
        break;
    }
    if (answer == kLoadAnyway) return true;
    if (answer == kFetchUpgrade) {
        StopStream();
        player_.GetUpgrade();
        return false;
    }
    abort_load();
    return false;
}

bool TvxPWorldUnpacker::SendStream(const char* data, int32_t length) {
    if (!CheckHeaderInfo(IdentifyHeader(data, length))) return false;
    if (!Admit(length)) {
        abort_load();
        return false;
    }
    pipe_.WriteBuffer(data, length);
    show_arrival();
    return true;
}

void TvxPWorldUnpacker::StopStream() {
    pipe_.SetStopLoad(true);
    end_arrival();
}

void TvxPWorldUnpacker::show_arrival() {
    CTvx_Object* root = world_ ? world_->getobj() : nullptr;
    // A stream of unknown length has no share to show; the page may hide the bar.
    if (!root || GetStreamLength() == 0 || !root->GetShowLoadProgressbar()) return;
    // As the loader's own progress: a share of the whole that stops short of it, since the world
    // is not shown before it is unpacked (and a stream may bring more than it announced).
    const double share = double(GetBufferedBytes()) / double(GetStreamLength());
    root->SetCustomProgress(true, std::min(float(share), tvx::plugin::kArrivalProgressCap));
}

void TvxPWorldUnpacker::end_arrival() {
    if (CTvx_Object* root = world_ ? world_->getobj() : nullptr; root && root->GetCustomProgressShown())
        root->SetCustomProgress(false, 0.0f);
}

void TvxPWorldUnpacker::Unpack() {
    if (!world_) return;
    CTvx_Object* root = world_->getobj();
    // The file is whole: the bar goes, and the world's own frames follow.
    end_arrival();
    world_->begindownload(tvx::fourcc("0940"));
    try {
        if (root) root->Load(&pipe_, tvx::fourcc("0940"), tvx::fourcc("TvxF"));
    } catch (const std::bad_alloc&) {
        CTvx_ContainerBase::SetStatus(root, tvx::kStatusOutOfMemory);
        if (root) root->SetFault(tvx::LoadFault{tvx::FaultReason::kOutOfMemory});
        throw;
    }
    world_->enddownload(true);
    // A stream too short for the header check (8 bytes or fewer) was judged by the loader alone:
    // the check's refusals are made now, or the player would take them as already dealt with
    // and show an empty world.
    if (!IsIdentified()) {
        const int32_t status = CTvx_ContainerBase::GetStatus(root);
        if (status == tvx::kStatusNotWorld) CheckHeaderInfo(kHeaderNotWorld);
        if (status == tvx::kStatusNewerMajor) CheckHeaderInfo(kHeaderNewerMajor);
    }
}

// ---- sub-world ----

namespace {

CTvx_SubWorlds* subworlds_of(TvxPWorld* world) { return world ? world->getsubworlds() : nullptr; }

}  // namespace

TvxPSubWorldUnpacker::TvxPSubWorldUnpacker(TvxPBrowser& player) : player_(player), world_(player.GetWorld()) {
    // The download keeps the pipe it answers; the bytes reach it through StreamData only.
    if (CTvx_SubWorlds* subworlds = subworlds_of(world_)) subworlds->InitDownload();
}

bool TvxPSubWorldUnpacker::CheckHeaderInfo(EHeaderInfo info) {
    int answer = 0;
    switch (info) {
    case kHeaderAccepted:
    case kHeaderVersion1:
        // A version-1 sub-world switches nothing.
        return true;
    case kHeaderNotWorld:
        answer = ask_minor(TvxErr_ZoVersionUnknown);
        break;
    case kHeaderNewerMinor:
        answer = ask_minor(TvxErr_ZoVersionMinor);
        break;
    case kHeaderNewerMajor:
        answer = ask_minor(TvxErr_ZoVersionMajor);
        break;
    }
    if (answer == kLoadAnyway) return true;
    StopStream();
    if (answer == kFetchUpgrade)
        player_.GetUpgrade();
    else
        player_.SetNextState(RvxStateLoadAborted);
    return false;
}

bool TvxPSubWorldUnpacker::SendStream(const char* data, int32_t length) {
    if (!CheckHeaderInfo(IdentifyHeader(data, length))) return false;
    // Past the cap only the sub-world's download stops; the running world goes on.
    if (!Admit(length)) {
        StopStream();
        return false;
    }
    if (CTvx_SubWorlds* subworlds = subworlds_of(world_)) subworlds->StreamData(data, length);
    return true;
}

void TvxPSubWorldUnpacker::EndStream() {
    if (CTvx_SubWorlds* subworlds = subworlds_of(world_)) subworlds->EndDownload();
}

void TvxPSubWorldUnpacker::StopStream() {
    if (CTvx_SubWorlds* subworlds = subworlds_of(world_)) subworlds->AbortCurrentDownload();
}

void TvxPSubWorldUnpacker::Unpack() {
    if (CTvx_SubWorlds* subworlds = subworlds_of(world_)) subworlds->Download();
}
