// The doubly linked list the speech decoders' extension registry is made of. Elements point at
// data they do not own; direction 1 walks toward the last element, any other value backward.
#pragma once

struct vecElement {
    void* pData;
    vecElement* pNext;
    vecElement* pPrev;
};

struct vecList {
    vecElement* pFirst;
    vecElement* pLast;
};

// A new empty list, or null when memory is exhausted.
vecList* vecInit();
// Frees the list header only; null is accepted.
void vecFree(vecList* list);
// A new element behind the last (direction 1) or in front of the first; null when memory is
// exhausted, the list then unchanged.
vecElement* vecAddElement(vecList* list, void* data, int direction);
// A new element directly behind (direction 1) or in front of `element`.
vecElement* vecAddElementAt(vecList* list, vecElement* element, void* data, int direction);
// Unlinks and frees the element (not its data).
void vecDelElement(vecList* list, vecElement* element);
// The first element from `element` on, walking in the direction, whose data is `data`.
vecElement* vecFindElementFrom(vecElement* element, const void* data, int direction);
// The same from the first (direction 1) or the last element.
vecElement* vecFindElement(const vecList* list, const void* data, int direction);
vecElement* vecGetFirstElement(const vecList* list);
vecElement* vecGetNextElement(const vecElement* element, int direction);
void* vecGetData(const vecElement* element);
