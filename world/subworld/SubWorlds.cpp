// The sub-world definitions of a world, the download queue, and the download protocol between
// the host, the front end's stream and the merge.
#include "world/subworld/SubWorlds.h"

#include "fileformat/Messages.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/io/Stream.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "scene/mesh/CloneManager.h"
#include "scene/Object.h"
#include "world/subworld/SubworldExtendedWorld.h"
#include "world/Limits.h"
#include "world/UrlCheck.h"
#include "world/core/World.h"
#include "scene/textures/TexCI24.h"
#include "scene/textures/TexCI32.h"
#include "scene/textures/TexCIG8.h"
#include "scene/textures/TexCIMG.h"
#include "scene/textures/TexPROC.h"
#include "scene/textures/TexWAVL.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

// The plain classes store the texels in their own formats and take them as 32-bit words.
template <class T>
CTvx_Texture* plain_copy(CTvx_Texture* source) {
    const uint32_t* texels = source->Get32Bit();
    if (!texels) return nullptr;
    return new (std::nothrow) T(source->GetName(), source->GetWidth(), source->GetHeight(), texels);
}

}  // namespace

CTvx_Texture* CTvx_SubWorlds::DuplicateTexture(CTvx_Texture* texture) {
    if (!texture) return nullptr;
    if (texture->HasID(tvx::fourcc("CIG8"))) return plain_copy<CTvx_TexCIG8>(texture);
    if (texture->HasID(tvx::fourcc("CI24"))) return plain_copy<CTvx_TexCI24>(texture);
    if (texture->HasID(tvx::fourcc("CI32"))) return plain_copy<CTvx_TexCI32>(texture);
    if (texture->HasID(tvx::fourcc("CIMG"))) return plain_copy<CTvx_TexCIMG>(texture);
    if (texture->HasID(tvx::fourcc("WAVL")))
        if (auto* wavelet = dynamic_cast<CTvx_TexWAVL*>(texture)) return wavelet->CloneThis();
    if (texture->HasID(tvx::fourcc("CIPR")))
        if (auto* procedural = dynamic_cast<CTvx_TexPROC*>(texture)) return procedural->CloneThis();
    return nullptr;
}

// ---- definitions ----

CTvx_SubWorlds::CTvx_SubWorlds(SWworld* world) : world_(world) {}

CTvx_SubWorlds::~CTvx_SubWorlds() {
    // The instances go with their definitions, so the queue's nodes need not give them back.
    CTvx_SubWorldSchedulerNode* node = scheduler_.GetCurrentSchedule();
    dropdownload(node ? node->GetSubWorld() : nullptr);
    scheduler_.RemoveAllSchedules();
    while (SWlistnode* d = getfirst()) remove(d);
}

CTvx_SubWorld* CTvx_SubWorlds::CreateWorld() { return new CTvx_SubWorld(); }

CTvx_SubWorld* CTvx_SubWorlds::Add() {
    CTvx_SubWorld* subworld = CreateWorld();
    subworld->SetTally(&liveinstances_);
    // With n definitions one of the numbers 1 .. n + 1 is free.
    const uint32_t limit = uint32_t(getnumelements()) + 1;
    for (uint32_t n = 1; n <= limit; ++n) {
        const std::string name = "World" + std::to_string(n);
        if (!Get(name.c_str())) {
            subworld->SetName(name.c_str());
            break;
        }
    }
    add(subworld);
    return subworld;
}

CTvx_SubWorld* CTvx_SubWorlds::Get(const char* name) const {
    if (!name) return nullptr;
    for (CTvx_SubWorld* d = GetFirst(); d; d = d->GetNext())
        if (d->GetName() && std::strcmp(d->GetName(), name) == 0) return d;
    return nullptr;
}

bool CTvx_SubWorlds::Has(const CTvx_SubWorld* subworld) const {
    for (CTvx_SubWorld* d = GetFirst(); d; d = d->GetNext())
        if (d == subworld) return true;
    return false;
}

// ---- the download queue ----

bool CTvx_SubWorlds::ScheduleDownload(CTvx_SubWorld* subworld, SWimportzoactionnode* action, const char* eventName) {
    if (!subworld || !action) return false;
    if (!subworld->CanCreateInstance()) return false;
    if (!fits_caps(subworld)) return false;
    // The count grows now, so that a second load of a limited definition is refused while the
    // first one is still queued.
    CTvx_SubWorldInstance* instance = subworld->CreateNewInstance();
    ++subworld->instancecount_;
    if (action->geturltoset()) subworld->SetUrl(action->geturltoset());
    if (scheduler_.AddSchedule(subworld, instance, action, eventName)) askqueue();
    return true;
}

bool CTvx_SubWorlds::fits_caps(const CTvx_SubWorld* subworld) {
    using tvx::world::kMaxSubWorldInstances;
    using tvx::world::kMaxSubWorldLevels;
    char line[160];
    if (subworld->GetLevel() >= kMaxSubWorldLevels) {
        if (!saidlevels_) {
            saidlevels_ = true;
            std::snprintf(line, sizeof line, "Tarvex: sub-worlds nest %u levels deep at most; deeper sub-world loads are refused\n",
                          unsigned(kMaxSubWorldLevels));
            tvx::say_line(line);
        }
        return false;
    }
    if (liveinstances_ >= kMaxSubWorldInstances) {
        if (!saidinstances_) {
            saidinstances_ = true;
            std::snprintf(line, sizeof line, "Tarvex: the world holds %u sub-world instances, its most; further sub-world loads are refused\n",
                          unsigned(kMaxSubWorldInstances));
            tvx::say_line(line);
        }
        return false;
    }
    return true;
}

bool CTvx_SubWorlds::request(CTvx_SubWorld* subworld) {
    // A world file must not make the host fetch what a page may not: no URL, or one the gate
    // refuses, counts as a refusal, and the host is never asked.
    const char* url = subworld ? subworld->GetUrl() : nullptr;
    if (!url || !tvx::world::IsUrlAllowed(world_->getbaseurl(), url, tvx::world::UrlRequest::kFetch)) return false;
    return world_->ImportZO(url, subworld->GetFilename());
}

void CTvx_SubWorlds::giveback(CTvx_SubWorldSchedulerNode* node) {
    if (!node) return;
    if (CTvx_SubWorld* subworld = node->GetSubWorld()) subworld->RemoveInstance(node->GetInstance());
    node->Detach();
}

void CTvx_SubWorlds::askqueue() {
    while (CTvx_SubWorldSchedulerNode* node = scheduler_.GetCurrentSchedule()) {
        if (node->GetSubWorld() && request(node->GetSubWorld())) return;
        giveback(node);
        scheduler_.RemoveCurrentSchedule();
    }
}

CTvx_Stream* CTvx_SubWorlds::InitDownload() {
    CTvx_SubWorldSchedulerNode* node = scheduler_.GetCurrentSchedule();
    // One stream at a time: a second one would replace the first and leave it to leak.
    if (!node || currentstream_) return nullptr;
    auto stream = std::make_unique<CTvx_Stream>();
    CTvx_SubWorld* subworld = node->GetSubWorld();
    if (subworld && !abortcurrent_ && !abortall_) {
        auto temporary = std::make_unique<CTvx_SubworldExtendedWorld>();
        temporary->tempfiles().settemppath(world_->tempfiles().gettemppath());
        temporary->begindownload(tvx::fourcc("0940"));
        // The sub-world's textures take their share of the world's one budget.
        temporary->getobj()->SetBudget(world_->getobj()->GetBudget());
        tempworld_ = temporary.release();
        subworld->SetTemporaryWorld(tempworld_);
        subworld->SetStream(stream.get());
    } else {
        // A download stopped or cancelled before its stream came: the stream only runs dry, and
        // the next Download ends it.
        stream->SetStopLoad(true);
    }
    currentstream_ = stream.release();
    return currentstream_;
}

void CTvx_SubWorlds::StreamData(const char* data, int32_t length) {
    if (!currentstream_) return;
    currentstream_->WriteBuffer(data, length);
    if (scheduler_.GetCurrentSchedule()) {
        setprogress(true, tempworld_ && tempworld_->getobj() ? tempworld_->getobj()->GetLoadProgress() : 0.0f);
        world_->windows().InvalidateAntialiasing(true);
    }
}

void CTvx_SubWorlds::EndDownload() {
    if (currentstream_) currentstream_->SetEof(true);
}

void CTvx_SubWorlds::AbortCurrentDownload() {
    if (!scheduler_.GetCurrentSchedule()) return;
    abortcurrent_ = true;
    if (currentstream_) currentstream_->SetStopLoad(true);
}

void CTvx_SubWorlds::AbortAllDownloads() {
    if (!scheduler_.GetCurrentSchedule()) return;
    abortall_ = true;
    if (currentstream_) currentstream_->SetStopLoad(true);
}

void CTvx_SubWorlds::Download() {
    CTvx_SubWorldSchedulerNode* node = scheduler_.GetCurrentSchedule();
    if (!node || !currentstream_) return;
    // The loader would wait for data that only this thread can deliver.
    if (!currentstream_->GetEof() && !currentstream_->GetStopLoad()) return;

    CTvx_SubWorld* subworld = node->GetSubWorld();
    currentschedule_ = node;
    setprogress(true, 0.0f);
    const bool merge = subworld && tempworld_ && !abortcurrent_ && !abortall_;
    if (merge) {
        using tvx::fourcc;
        tempworld_->getobj()->Load(currentstream_, fourcc("0940"), fourcc("TvxF"));
    }
    if (merge && !abortcurrent_ && !abortall_) {
        tempworld_->enddownload(true);
        tempworld_->getobj()->Init();
        if (CTvx_CloneManager* clones = tempworld_->getclonemanager()) clones->FixFlush();
        tempworld_->getobj()->Init();
        {
            SWworld::ViewControl bracket(world_);
            subworld->SetCurrentInstance(node->GetInstance());
            MergeWorld(tempworld_, subworld, true);
            world_->getobj()->Init();
            if (const char* name = node->GetEventName())
                if (SWevent* event = world_->getevent(name)) event->setsignal(subworld->GetName());
            world_->windows().InvalidateAntialiasing(false);
        }
    } else {
        // Nothing merges into the instance made for it: it is given back, so that a stop never
        // leaves an empty counted instance behind.
        giveback(node);
    }
    setprogress(false, 0.0f);
    dropdownload(subworld);
    currentschedule_ = nullptr;
    abortcurrent_ = false;

    if (abortall_) {
        for (CTvx_SubWorldSchedulerNode* n = scheduler_.GetFirstSchedule(); n; n = n->GetNext()) giveback(n);
        scheduler_.RemoveAllSchedules();
        abortall_ = false;
        return;
    }
    scheduler_.RemoveCurrentSchedule();
    askqueue();
}

void CTvx_SubWorlds::dropdownload(CTvx_SubWorld* subworld) {
    if (subworld) {
        subworld->SetTemporaryWorld(nullptr);
        subworld->SetStream(nullptr);
    }
    delete tempworld_;
    tempworld_ = nullptr;
    delete currentstream_;
    currentstream_ = nullptr;
}

void CTvx_SubWorlds::setprogress(bool shown, float value) {
    if (CTvx_Object* object = world_->getobj()) object->SetCustomProgress(shown, value);
}

void CTvx_SubWorlds::Cancel(CTvx_SubWorld* subworld, CTvx_SubWorldInstance* instance) {
    auto matches = [&](const CTvx_SubWorldSchedulerNode* n) {
        return n->GetSubWorld() == subworld && (!instance || n->GetInstance() == instance);
    };
    for (CTvx_SubWorldSchedulerNode* n = scheduler_.GetFirstSchedule(); n;) {
        CTvx_SubWorldSchedulerNode* following = n->GetNext();
        if (matches(n)) {
            giveback(n);
            if (n != scheduler_.GetCurrentSchedule()) scheduler_.RemoveWaitingSchedule(n);
        }
        n = following;
    }
    // The current download, if it was cancelled, stays at the head until its stream ends (or
    // comes and is stopped at once): the host cannot be told, and a stream of the old request must
    // not feed the next one.
    CTvx_SubWorldSchedulerNode* current = scheduler_.GetCurrentSchedule();
    if (current && !current->GetSubWorld() && subworld->GetStream() == currentstream_ && currentstream_) {
        // The stream stays (the front end may still write into it); the temporary world goes.
        subworld->SetTemporaryWorld(nullptr);
        subworld->SetStream(nullptr);
        delete tempworld_;
        tempworld_ = nullptr;
    }
    if (current && !current->GetSubWorld()) {
        abortcurrent_ = true;
        if (currentstream_) currentstream_->SetStopLoad(true);
    }
}
