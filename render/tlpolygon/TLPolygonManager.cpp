// The TL polygon manager's chain of lists and their reuse from frame to frame.
#include "render/tlpolygon/TLPolygonManager.h"

CTvx_TLPolygonManager::CTvx_TLPolygonManager() {
    chain_head_.next_list_ = &chain_tail_;
    chain_tail_.prev_list_ = &chain_head_;
}

CTvx_TLPolygonManager::~CTvx_TLPolygonManager() {
    for (CTvx_TLPolygonList* l = chain_head_.next_list_; l != &chain_tail_;) {
        CTvx_TLPolygonList* following = l->next_list_;
        delete l;
        l = following;
    }
    while (spare_ != nullptr) {
        CTvx_TLPolygonList* following = spare_->next_list_;
        delete spare_;
        spare_ = following;
    }
}

CTvx_TLPolygonList* CTvx_TLPolygonManager::AllocTLPolygonList() {
    CTvx_TLPolygonList* list = spare_;
    if (list != nullptr) spare_ = list->next_list_;
    else list = new CTvx_TLPolygonList;
    list->sort_mode_ = CTvx_TLPolygonList::kKeepOrder;
    CTvx_TLPolygonList* last = chain_tail_.prev_list_;
    last->next_list_ = list;
    list->prev_list_ = last;
    list->next_list_ = &chain_tail_;
    chain_tail_.prev_list_ = list;
    return list;
}

void CTvx_TLPolygonManager::ConcatenateLists() {
    CTvx_TLPolygonList* first = chain_head_.next_list_;
    if (first == &chain_tail_) return;
    for (CTvx_TLPolygonList* l = first->next_list_; l != &chain_tail_; l = l->next_list_) {
        if (l->IsEmpty()) continue;
        CTvx_TLPolygon* from = l->head_.next;
        CTvx_TLPolygon* to = l->tail_.prev;
        l->head_.next = &l->tail_;
        l->tail_.prev = &l->head_;
        CTvx_TLPolygon* before = first->tail_.prev;
        before->next = from;
        from->prev = before;
        to->next = &first->tail_;
        first->tail_.prev = to;
    }
}

void CTvx_TLPolygonManager::FlushTLPolygons(bool) {
    CTvx_TLPolygonList* first = chain_head_.next_list_;
    if (first == &chain_tail_) return;
    CTvx_TLPolygonList* last = chain_tail_.prev_list_;
    for (CTvx_TLPolygonList* l = first; l != &chain_tail_; l = l->next_list_) l->FlushTLPolygons(false);
    // This frame's lists go in front of any still waiting, keeping creation order, so that the
    // next frame hands each producer the list (and pool sizes) it had this time.
    last->next_list_ = spare_;
    spare_ = first;
    for (CTvx_TLPolygonList* l = first; l != nullptr; l = l->next_list_) l->prev_list_ = nullptr;
    chain_head_.next_list_ = &chain_tail_;
    chain_tail_.prev_list_ = &chain_head_;
}
