// The download queue of the sub-worlds.
#include "world/subworld/SubWorldScheduler.h"

#include "interact/actions/ActionNodes.h"

// Keeps downloads in order of arrival while current_ marks the one being handled. Appending never
// moves current_ unless the queue was empty, and the returned true tells the caller to start the
// download itself. Finishing one makes its successor current, or none at the end.
bool CTvx_SubWorldScheduler::AddSchedule(CTvx_SubWorld* subworld, CTvx_SubWorldInstance* instance,
                                         const SWimportzoactionnode* action, const char* eventName) {
    auto* node = new CTvx_SubWorldSchedulerNode(subworld, instance);
    if (action) {
        node->SetRootName(action->getrootname());
        node->placement = action->placement;
        node->useplacement = action->useplacement;
    }
    node->SetEventName(eventName);
    const bool first = getfirst() == nullptr;
    add(node);
    if (first) current_ = node;
    return first;
}

CTvx_SubWorldSchedulerNode* CTvx_SubWorldScheduler::RemoveCurrentSchedule() {
    if (!current_) return nullptr;
    // The successor must be read first, because remove deletes the node that holds the link.
    CTvx_SubWorldSchedulerNode* following = current_->GetNext();
    remove(current_);
    current_ = following;
    return current_;
}

void CTvx_SubWorldScheduler::RemoveWaitingSchedule(CTvx_SubWorldSchedulerNode* node) {
    // Deleting the current node here would leave current_ dangling.
    if (!node || node == current_) return;
    remove(node);
}

void CTvx_SubWorldScheduler::RemoveAllSchedules() {
    while (SWlistnode* n = getfirst()) remove(n);
    current_ = nullptr;
}
