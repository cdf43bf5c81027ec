// The registry's doubly linked list.
#include "audiodecode/tarvoice/VecList.h"

#include <new>

// Keeps ordered chains of caller-owned pointers, with the header holding both ends so that
// insertion and removal need no walk. Insertion goes through vecAddElementAt once a first element
// exists, and searches step with vecGetNextElement. The elements belong to the list functions, so
// data must be freed by whoever added it, and a list must be emptied before vecFree.
vecList* vecInit() { return new (std::nothrow) vecList{nullptr, nullptr}; }

void vecFree(vecList* list) { delete list; }

vecElement* vecAddElement(vecList* list, void* data, int direction) {
    if (list == nullptr) return nullptr;
    // An empty list has no neighbour to insert beside, so the single new element becomes both ends
    // here.
    if (list->pFirst == nullptr) {
        vecElement* e = new (std::nothrow) vecElement{data, nullptr, nullptr};
        if (e == nullptr) return nullptr;
        list->pFirst = list->pLast = e;
        return e;
    }
    return vecAddElementAt(list, direction == 1 ? list->pLast : list->pFirst, data, direction);
}

vecElement* vecAddElementAt(vecList* list, vecElement* element, void* data, int direction) {
    if (list == nullptr || element == nullptr) return nullptr;
    vecElement* e = new (std::nothrow) vecElement{data, nullptr, nullptr};
    if (e == nullptr) return nullptr;
    if (direction == 1) {
        e->pPrev = element;
        e->pNext = element->pNext;
        if (element->pNext != nullptr) element->pNext->pPrev = e;
        element->pNext = e;
        // Inserting behind the last element moves the end; forgetting this would hide the new
        // element from backward walks.
        if (list->pLast == element) list->pLast = e;
    } else {
        e->pNext = element;
        e->pPrev = element->pPrev;
        if (element->pPrev != nullptr) element->pPrev->pNext = e;
        element->pPrev = e;
        if (list->pFirst == element) list->pFirst = e;
    }
    return e;
}

void vecDelElement(vecList* list, vecElement* element) {
    if (list == nullptr || element == nullptr) return;
    // At either end there is no neighbour to patch, so the header is moved instead. The element
    // must belong to this list, or the wrong header changes.
    if (element->pPrev != nullptr) element->pPrev->pNext = element->pNext;
    else list->pFirst = element->pNext;
    if (element->pNext != nullptr) element->pNext->pPrev = element->pPrev;
    else list->pLast = element->pPrev;
    delete element;
}

vecElement* vecFindElementFrom(vecElement* element, const void* data, int direction) {
    for (vecElement* e = element; e != nullptr; e = vecGetNextElement(e, direction))
        if (e->pData == data) return e;
    return nullptr;
}

vecElement* vecFindElement(const vecList* list, const void* data, int direction) {
    if (list == nullptr) return nullptr;
    return vecFindElementFrom(direction == 1 ? list->pFirst : list->pLast, data, direction);
}

vecElement* vecGetFirstElement(const vecList* list) { return list != nullptr ? list->pFirst : nullptr; }

vecElement* vecGetNextElement(const vecElement* element, int direction) {
    if (element == nullptr) return nullptr;
    return direction == 1 ? element->pNext : element->pPrev;
}

void* vecGetData(const vecElement* element) { return element != nullptr ? element->pData : nullptr; }
