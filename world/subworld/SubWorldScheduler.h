// The first-in first-out queue of sub-world downloads: the head is the download being requested,
// received or merged; the others wait behind it.
#pragma once

#include "fileformat/List.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/Text.h"

class CTvx_SubWorld;
class CTvx_SubWorldInstance;
class SWimportzoactionnode;

class CTvx_SubWorldSchedulerNode : public SWlistnode {
public:
    CTvx_SubWorldSchedulerNode(CTvx_SubWorld* subworld, CTvx_SubWorldInstance* instance) :
        subworld_(subworld), instance_(instance) {}

    const char* GetRootName() const { return rootname_.get(); }
    void SetRootName(const char* name) { rootname_ = tvx::copy_text(name); }
    const char* GetEventName() const { return eventname_.get(); }
    void SetEventName(const char* name) { eventname_ = tvx::copy_text(name); }
    CTvx_SubWorld* GetSubWorld() const { return subworld_; }
    // The instance made for this download: its merge records into it, a refusal gives it back.
    CTvx_SubWorldInstance* GetInstance() const { return instance_; }
    // The download was cancelled or given back: it refers to no definition or instance any more.
    void Detach() {
        subworld_ = nullptr;
        instance_ = nullptr;
    }
    CTvx_SubWorldSchedulerNode* GetNext() const { return static_cast<CTvx_SubWorldSchedulerNode*>(next); }

    CTvx_Matrix placement;  // the identity unless the action gives one
    bool useplacement = false;

private:
    tvx::Text rootname_;
    tvx::Text eventname_;
    CTvx_SubWorld* subworld_;
    CTvx_SubWorldInstance* instance_;
};

class CTvx_SubWorldScheduler : public SWlist {
public:
    // A node for the download appended to the queue, taking the action's root name and
    // placement; true when it became the current one (the queue was empty).
    bool AddSchedule(CTvx_SubWorld* subworld, CTvx_SubWorldInstance* instance, const SWimportzoactionnode* action,
                     const char* eventName);
    CTvx_SubWorldSchedulerNode* GetCurrentSchedule() const { return current_; }
    CTvx_SubWorldSchedulerNode* GetFirstSchedule() const {
        return static_cast<CTvx_SubWorldSchedulerNode*>(getfirst());
    }
    // Deletes the current node; its successor becomes current and is answered.
    CTvx_SubWorldSchedulerNode* RemoveCurrentSchedule();
    // Deletes a node that waits (not the current one).
    void RemoveWaitingSchedule(CTvx_SubWorldSchedulerNode* node);
    void RemoveAllSchedules();

private:
    CTvx_SubWorldSchedulerNode* current_ = nullptr;
};
