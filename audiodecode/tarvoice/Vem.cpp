// The speech decoders' extension registry.
#include "audiodecode/tarvoice/Vem.h"

#include "audiodecode/Limits.h"

#include <cstring>
#include <new>

namespace {

// An owned copy of a registry name; null for a missing or over-long name or exhausted memory.
char* copy_name(const char* name) {
    if (name == nullptr) return nullptr;
    // The scan stops at the limit, so a result equal to it means no terminator was found in range.
    // The longest accepted name is therefore one character below the limit, and n + 1 below copies
    // the terminator as well.
    size_t n = strnlen(name, tvx::audiodecode::kMaxRegistryName);
    if (n == size_t(tvx::audiodecode::kMaxRegistryName)) return nullptr;
    char* copy = new (std::nothrow) char[n + 1];
    if (copy != nullptr) std::memcpy(copy, name, n + 1);
    return copy;
}

// The cast is unchecked: Record must be the type that the element's list holds, since elements
// carry only a void pointer.
template <class Record>
Record* record_of(vecElement* element) {
    return element != nullptr ? static_cast<Record*>(element->pData) : nullptr;
}

// The first element of `list` whose record carries `name`.
template <class Record>
vecElement* find_named(vecList* list, const char* name) {
    if (list == nullptr || name == nullptr) return nullptr;
    // Registration appends and does not look for an existing name, so with duplicates this forward
    // walk finds the one registered earliest.
    for (vecElement* e = list->pFirst; e != nullptr; e = e->pNext) {
        Record* r = record_of<Record>(e);
        if (r != nullptr && r->pName != nullptr && std::strcmp(r->pName, name) == 0) return e;
    }
    return nullptr;
}

// Inserts the attachment in front of the first one of lower priority, or at the end, so that
// equal priorities keep their attachment order.
vecElement* insert_by_priority(vecList* list, vemAttachment* attachment) {
    // The comparison is strict. With priorities 5, 3, 3 in the list, a new 4 lands in front of the
    // first 3, while a new 3 finds nothing lower and goes to the end.
    for (vecElement* e = list->pFirst; e != nullptr; e = e->pNext)
        if (record_of<vemAttachment>(e)->wPriority < attachment->wPriority)
            return vecAddElementAt(list, e, attachment, 0);
    return vecAddElement(list, attachment, 1);
}

// Finds the link between one extension and one state by comparing record addresses, not names. If
// the pair is linked more than once, the result is the first in list order, which is the one of
// highest priority.
vecElement* attachment_element(vecList* list, const vemExtension* extension, const vemState* state) {
    for (vecElement* e = list->pFirst; e != nullptr; e = e->pNext) {
        vemAttachment* a = record_of<vemAttachment>(e);
        if (a->pExtension == extension && a->pState == state) return e;
    }
    return nullptr;
}

// Sizes are fixed by the code, not by the host's types, so the LONG codes count as 4 bytes even
// where a C++ long has 8. An unknown code gives 0, which makes value_bytes refuse the copy.
size_t type_size(uint16_t type) {
    switch (type) {
    case VEM_TYPE_CHAR:
    case VEM_TYPE_UCHAR: return 1;
    case VEM_TYPE_SHORT:
    case VEM_TYPE_USHORT: return 2;
    case VEM_TYPE_INT:
    case VEM_TYPE_UINT:
    case VEM_TYPE_LONG:
    case VEM_TYPE_ULONG:
    case VEM_TYPE_FLOAT: return 4;
    case VEM_TYPE_DOUBLE: return 8;
    default: return 0;
    }
}

// The shared step of every parameter registration: record, list element and name copy, or
// nothing at all.
vecElement* register_parameter(vemRegistry* registry, const char* name, uint16_t kind, uint16_t type,
                               uint32_t count) {
    if (registry == nullptr || registry->pParameters == nullptr) return nullptr;
    // The braces zero the record, so its name and address are null until they are filled in.
    vemParameter* p = new (std::nothrow) vemParameter{};
    if (p == nullptr) return nullptr;
    vecElement* e = vecAddElement(registry->pParameters, p, 1);
    if (e == nullptr) {
        delete p;
        return nullptr;
    }
    p->pName = copy_name(name);
    if (p->pName == nullptr) {
        // vecDelElement frees only the element, so the record still has to be deleted separately
        // afterwards.
        vecDelElement(registry->pParameters, e);
        delete p;
        return nullptr;
    }
    p->wKind = kind;
    p->wType = type;
    p->dwCount = count;
    return e;
}

// The bytes a parameter's value occupies, or 0 when its kind and type allow no copy.
size_t value_bytes(const vemParameter* p) {
    switch (p->wKind) {
    case VEM_VARIABLE: return type_size(p->wType);
    case VEM_CONST_FLOAT: return sizeof(float);
    case VEM_CONST_SHORT: return sizeof(int16_t);
    case VEM_ARRAY:
    // The count is in elements here: ten VEM_TYPE_SHORT values give 2 * 10 = 20 bytes. For a
    // structure, dwCount is already the byte size and the type is not consulted.
    case VEM_TABLE: return type_size(p->wType) * p->dwCount;
    case VEM_STRUCT: return p->dwCount;
    default: return 0;
    }
}

// The entries are matched to vemInterface's members by position alone. Several neighbours share a
// signature, such as the enable and disable pairs, so swapping them would still compile but call
// the wrong operation. Change both places together.
vemInterface make_interface() {
    return vemInterface{vemUnregisterState,   vemRegisterState,      vemServiceState,       vemDisableState,
                        vemEnableState,       vemGetState,           vemShowStates,         vemUnregisterExtension,
                        vemRegisterExtension, vemGetExtension,       vemDisableExtension,   vemEnableExtension,
                        vemAttachExtension,   vemDetachExtension,    vemGetExtensionFunc,   vemSetExtensionFunc,
                        vemGetExtensionData,  vemSetExtensionData,   vemShowExtensions,     vemUnregisterParameter,
                        vemRegisterArray,     vemRegisterTable,      vemRegisterVariable,   vemRegisterStruct,
                        vemRegisterConstFloat, vemRegisterConstShort, vemGetParameter,      vemGetParameterData,
                        vemSetParameterData,  vemShowParameters};
}

}  // namespace

vemHandle* vemInit() {
    vemHandle* handle = new (std::nothrow) vemHandle{nullptr, nullptr};
    if (handle == nullptr) return nullptr;
    handle->pInterface = new (std::nothrow) vemInterface(make_interface());
    handle->pRegistry = new (std::nothrow) vemRegistry{vecInit(), vecInit(), vecInit(), vecInit()};
    vemRegistry* r = handle->pRegistry;
    // One failed allocation is enough to give up. vemFree copes with a partly built handle,
    // because it checks for null lists and deleting null does nothing, and its null result becomes
    // the answer here.
    if (handle->pInterface == nullptr || r == nullptr || r->pStates == nullptr || r->pExtensions == nullptr ||
        r->pParameters == nullptr || r->pReserved == nullptr)
        return vemFree(handle);
    return handle;
}

// Each unregister call removes the head element, which is what ends the loops. The states go
// first, while the extension list still exists, so their attachments are undone through the normal
// detach path. Extensions then reach their release callbacks with no state left, and the list
// headers are freed only once they are empty.
vemHandle* vemFree(vemHandle* handle) {
    if (handle == nullptr) return nullptr;
    if (vemRegistry* r = handle->pRegistry) {
        while (r->pStates != nullptr && r->pStates->pFirst != nullptr) vemUnregisterState(r, r->pStates->pFirst);
        while (r->pExtensions != nullptr && r->pExtensions->pFirst != nullptr)
            vemUnregisterExtension(r, r->pExtensions->pFirst);
        while (r->pParameters != nullptr && r->pParameters->pFirst != nullptr)
            vemUnregisterParameter(r, r->pParameters->pFirst);
        vecFree(r->pStates);
        vecFree(r->pExtensions);
        vecFree(r->pParameters);
        vecFree(r->pReserved);
        delete r;
    }
    delete handle->pInterface;
    delete handle;
    return nullptr;
}

vecElement* vemRegisterState(vemRegistry* registry, const char* name) {
    if (registry == nullptr || registry->pStates == nullptr) return nullptr;
    // A new state starts enabled. If the allocation itself returns null, the initializers are not
    // run, so no name or list is left over.
    vemState* s = new (std::nothrow) vemState{copy_name(name), vecInit(), 1};
    vecElement* e = nullptr;
    // The state is linked only when it is complete, so a listed state has both a name and an
    // attachment list.
    if (s != nullptr && s->pName != nullptr && s->pAttachments != nullptr) e = vecAddElement(registry->pStates, s, 1);
    if (e == nullptr && s != nullptr) {
        delete[] s->pName;
        vecFree(s->pAttachments);
        delete s;
    }
    return e;
}

vecElement* vemUnregisterState(vemRegistry* registry, vecElement* state) {
    vemState* s = record_of<vemState>(state);
    if (registry == nullptr || s == nullptr) return nullptr;
    // Each pass removes the attachment at the head. The record points at a vemExtension, but
    // detaching needs the list element that carries it, hence the search through the registry.
    while (s->pAttachments->pFirst != nullptr) {
        vemAttachment* a = record_of<vemAttachment>(s->pAttachments->pFirst);
        vecElement* ext = vecFindElement(registry->pExtensions, a->pExtension, 1);
        if (ext == nullptr || vemDetachExtension(state, ext) != 0) {
            // An attachment to an extension this registry does not list: drop it from the state alone.
            vecDelElement(s->pAttachments, s->pAttachments->pFirst);
            // The extension's list refers to the same record, so it must be unlinked there too
            // before the delete, or that list would keep a dangling pointer.
            if (vecElement* own = vecFindElement(a->pExtension->pAttachments, a, 1))
                vecDelElement(a->pExtension->pAttachments, own);
            delete a;
        }
    }
    vecFree(s->pAttachments);
    // This frees the list element but leaves the state record intact, so the name can still be
    // reached through it below.
    vecDelElement(registry->pStates, state);
    delete[] s->pName;
    delete s;
    return nullptr;
}

vecElement* vemGetState(vemRegistry* registry, const char* name) {
    return registry != nullptr ? find_named<vemState>(registry->pStates, name) : nullptr;
}

int vemEnableState(vecElement* state) {
    vemState* s = record_of<vemState>(state);
    if (s == nullptr) return 1;
    s->bEnabled = 1;
    return 0;
}

int vemDisableState(vecElement* state) {
    vemState* s = record_of<vemState>(state);
    if (s == nullptr) return 1;
    s->bEnabled = 0;
    return 0;
}

int vemServiceState(vecElement* state) {
    vemState* s = record_of<vemState>(state);
    if (s == nullptr || s->bEnabled == 0) return 1;
    // No sorting is needed, because attaching keeps this list in descending priority. Disabled
    // extensions and those without a function are skipped, callback results are ignored, and the
    // answer is 0 even if nothing was called.
    for (vecElement* e = s->pAttachments->pFirst; e != nullptr; e = e->pNext) {
        vemExtension* x = record_of<vemAttachment>(e)->pExtension;
        if (x->bEnabled == 1 && x->pFunc != nullptr) x->pFunc(x->pData, state);
    }
    return 0;
}

void vemShowStates() {}

vecElement* vemRegisterExtension(vemRegistry* registry, const char* name, vemExtensionFunc func,
                                 vemReleaseFunc release, void* data) {
    if (registry == nullptr || registry->pExtensions == nullptr) return nullptr;
    // The data pointer is stored as given. If registration fails, the release callback is not
    // called, so the caller still has to dispose of the data.
    vemExtension* x = new (std::nothrow) vemExtension{copy_name(name), func, release, data, vecInit(), 1};
    vecElement* e = nullptr;
    if (x != nullptr && x->pName != nullptr && x->pAttachments != nullptr)
        e = vecAddElement(registry->pExtensions, x, 1);
    if (e == nullptr && x != nullptr) {
        delete[] x->pName;
        vecFree(x->pAttachments);
        delete x;
    }
    return e;
}

vecElement* vemUnregisterExtension(vemRegistry* registry, vecElement* extension) {
    vemExtension* x = record_of<vemExtension>(extension);
    if (registry == nullptr || x == nullptr) return nullptr;
    // Mirrors vemUnregisterState from the other side: here the state's list element is looked up
    // so that the attachment can leave both lists.
    while (x->pAttachments->pFirst != nullptr) {
        vemAttachment* a = record_of<vemAttachment>(x->pAttachments->pFirst);
        vecElement* st = vecFindElement(registry->pStates, a->pState, 1);
        if (st == nullptr || vemDetachExtension(st, extension) != 0) {
            vecDelElement(x->pAttachments, x->pAttachments->pFirst);
            if (vecElement* own = vecFindElement(a->pState->pAttachments, a, 1))
                vecDelElement(a->pState->pAttachments, own);
            delete a;
        }
    }
    // Runs after the attachments are gone but before the element and name are freed, so the
    // callback still receives a valid extension element. It gets the current data pointer, which
    // vemSetExtensionData may have replaced.
    if (x->pRelease != nullptr) x->pRelease(x->pData, extension);
    vecFree(x->pAttachments);
    vecDelElement(registry->pExtensions, extension);
    delete[] x->pName;
    delete x;
    return nullptr;
}

vecElement* vemGetExtension(vemRegistry* registry, const char* name) {
    return registry != nullptr ? find_named<vemExtension>(registry->pExtensions, name) : nullptr;
}

int vemEnableExtension(vecElement* extension) {
    vemExtension* x = record_of<vemExtension>(extension);
    if (x == nullptr) return 1;
    x->bEnabled = 1;
    return 0;
}

int vemDisableExtension(vecElement* extension) {
    vemExtension* x = record_of<vemExtension>(extension);
    if (x == nullptr) return 1;
    // The attachments stay in place with their priorities; vemServiceState passes over the
    // extension until it is enabled again.
    x->bEnabled = 0;
    return 0;
}

int vemAttachExtension(vecElement* state, vecElement* extension, uint16_t priority) {
    vemState* s = record_of<vemState>(state);
    vemExtension* x = record_of<vemExtension>(extension);
    if (s == nullptr || x == nullptr) return 1;
    // One record is shared by both lists. Existing links are not checked, so attaching the same
    // pair twice creates two records, and servicing the state calls the extension twice.
    vemAttachment* a = new (std::nothrow) vemAttachment{priority, x, s};
    if (a == nullptr) return 1;
    vecElement* in_extension = insert_by_priority(x->pAttachments, a);
    if (in_extension == nullptr) {
        delete a;
        return 1;
    }
    if (insert_by_priority(s->pAttachments, a) == nullptr) {
        // Undo the first insertion before freeing the record, so that a failure leaves both lists
        // as they were.
        vecDelElement(x->pAttachments, in_extension);
        delete a;
        return 1;
    }
    return 0;
}

int vemDetachExtension(vecElement* state, vecElement* extension) {
    vemState* s = record_of<vemState>(state);
    vemExtension* x = record_of<vemExtension>(extension);
    if (s == nullptr || x == nullptr) return 1;
    vecElement* in_state = attachment_element(s->pAttachments, x, s);
    if (in_state == nullptr) return 1;
    vemAttachment* a = record_of<vemAttachment>(in_state);
    // Search by the record's address, not by the pair, so that both lists lose the same attachment
    // even when the two are linked several times. Both elements are found before either list is
    // changed.
    vecElement* in_extension = vecFindElement(x->pAttachments, a, 1);
    if (in_extension == nullptr) return 1;
    vecDelElement(s->pAttachments, in_state);
    vecDelElement(x->pAttachments, in_extension);
    delete a;
    return 0;
}

vemExtensionFunc vemGetExtensionFunc(vecElement* extension) {
    vemExtension* x = record_of<vemExtension>(extension);
    return x != nullptr ? x->pFunc : nullptr;
}

int vemSetExtensionFunc(vecElement* extension, vemExtensionFunc func) {
    vemExtension* x = record_of<vemExtension>(extension);
    if (x == nullptr) return 1;
    // A null function is accepted and makes vemServiceState skip the extension.
    x->pFunc = func;
    return 0;
}

void* vemGetExtensionData(vecElement* extension) {
    vemExtension* x = record_of<vemExtension>(extension);
    return x != nullptr ? x->pData : nullptr;
}

int vemSetExtensionData(vecElement* extension, void* data) {
    vemExtension* x = record_of<vemExtension>(extension);
    if (x == nullptr) return 1;
    // The previous data is not released here; the caller must deal with it if it owns it.
    x->pData = data;
    return 0;
}

void vemShowExtensions() {}

vecElement* vemRegisterVariable(vemRegistry* registry, void* address, uint16_t type, const char* name) {
    // The count stays 0 because the type alone gives a variable's size. Only the address is kept,
    // so the variable must outlive its registration.
    vecElement* e = register_parameter(registry, name, VEM_VARIABLE, type, 0);
    if (e != nullptr) record_of<vemParameter>(e)->value.pAddress = address;
    return e;
}

vecElement* vemRegisterConstFloat(vemRegistry* registry, float value, const char* name) {
    vecElement* e = register_parameter(registry, name, VEM_CONST_FLOAT, VEM_TYPE_FLOAT, 0);
    // The constant is stored in the record itself, in the union member that VEM_CONST_FLOAT
    // selects, so no caller memory has to stay alive.
    if (e != nullptr) record_of<vemParameter>(e)->value.fConst = value;
    return e;
}

vecElement* vemRegisterConstShort(vemRegistry* registry, int16_t value, const char* name) {
    vecElement* e = register_parameter(registry, name, VEM_CONST_SHORT, VEM_TYPE_SHORT, 0);
    if (e != nullptr) record_of<vemParameter>(e)->value.sConst = value;
    return e;
}

vecElement* vemRegisterArray(vemRegistry* registry, void* address, uint16_t type, uint32_t count, const char* name) {
    vecElement* e = register_parameter(registry, name, VEM_ARRAY, type, count);
    if (e != nullptr) record_of<vemParameter>(e)->value.pAddress = address;
    return e;
}

vecElement* vemRegisterTable(vemRegistry* registry, void* address, uint16_t type, uint32_t count, const char* name) {
    // Stored just like an array; the kind makes the difference, since vemSetParameterData refuses
    // tables and so they are read-only through the registry.
    vecElement* e = register_parameter(registry, name, VEM_TABLE, type, count);
    if (e != nullptr) record_of<vemParameter>(e)->value.pAddress = address;
    return e;
}

vecElement* vemRegisterStruct(vemRegistry* registry, void* address, uint32_t size, const char* name) {
    // The byte size travels in the count field, and type 0 is a placeholder that value_bytes
    // ignores for structures.
    vecElement* e = register_parameter(registry, name, VEM_STRUCT, 0, size);
    if (e != nullptr) record_of<vemParameter>(e)->value.pAddress = address;
    return e;
}

vecElement* vemUnregisterParameter(vemRegistry* registry, vecElement* parameter) {
    vemParameter* p = record_of<vemParameter>(parameter);
    if (registry == nullptr || p == nullptr) return nullptr;
    // Only the element, name and record are freed; the memory behind a registered address stays
    // with its owner.
    vecDelElement(registry->pParameters, parameter);
    delete[] p->pName;
    delete p;
    return nullptr;
}

vecElement* vemGetParameter(vemRegistry* registry, const char* name) {
    return registry != nullptr ? find_named<vemParameter>(registry->pParameters, name) : nullptr;
}

int vemGetParameterData(vecElement* parameter, void* destination) {
    vemParameter* p = record_of<vemParameter>(parameter);
    if (p == nullptr || destination == nullptr) return 1;
    // The destination must have room for this many bytes, as its size is not passed in. A result
    // of 0 covers unknown types and empty arrays, which are reported as failure.
    size_t bytes = value_bytes(p);
    if (bytes == 0) return 1;
    switch (p->wKind) {
    case VEM_CONST_FLOAT: std::memcpy(destination, &p->value.fConst, bytes); break;
    case VEM_CONST_SHORT: std::memcpy(destination, &p->value.sConst, bytes); break;
    // The remaining kinds that get past the size check all hold an address, so the value is read
    // live from the registered memory at each call.
    default:
        if (p->value.pAddress == nullptr) return 1;
        std::memcpy(destination, p->value.pAddress, bytes);
    }
    return 0;
}

int vemSetParameterData(vecElement* parameter, const void* source) {
    vemParameter* p = record_of<vemParameter>(parameter);
    if (p == nullptr || source == nullptr) return 1;
    // Constants and tables are rejected here although value_bytes gives them a size. For constants
    // this also keeps the union's number from being used as an address.
    if (p->wKind != VEM_VARIABLE && p->wKind != VEM_ARRAY && p->wKind != VEM_STRUCT) return 1;
    size_t bytes = value_bytes(p);
    if (bytes == 0 || p->value.pAddress == nullptr) return 1;
    // Writes straight into the registered memory, always the full value: an array of ten shorts
    // needs 20 readable bytes at the source, which must not overlap the target.
    std::memcpy(p->value.pAddress, source, bytes);
    return 0;
}

void vemShowParameters() {}
