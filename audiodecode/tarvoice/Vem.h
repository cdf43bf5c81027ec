// The speech decoders' extension registry: named states that extensions attach to by priority,
// and named parameters that expose decoder variables, arrays, tables and constants. Servicing a
// state calls its enabled extensions in descending priority.
#pragma once

#include "audiodecode/tarvoice/VecList.h"

#include <cstdint>

using vemExtensionFunc = int (*)(void* data, vecElement* state);
using vemReleaseFunc = void (*)(void* data, vecElement* extension);

// Parameter kinds.
constexpr uint16_t VEM_VARIABLE = 0;
constexpr uint16_t VEM_CONST_FLOAT = 1;
constexpr uint16_t VEM_CONST_SHORT = 2;
constexpr uint16_t VEM_ARRAY = 3;
constexpr uint16_t VEM_TABLE = 4;
constexpr uint16_t VEM_STRUCT = 5;

// Element type codes of parameters.
constexpr uint16_t VEM_TYPE_CHAR = 1;
constexpr uint16_t VEM_TYPE_UCHAR = 2;
constexpr uint16_t VEM_TYPE_SHORT = 3;
constexpr uint16_t VEM_TYPE_USHORT = 4;
constexpr uint16_t VEM_TYPE_INT = 5;
constexpr uint16_t VEM_TYPE_UINT = 6;
constexpr uint16_t VEM_TYPE_LONG = 7;
constexpr uint16_t VEM_TYPE_ULONG = 8;
constexpr uint16_t VEM_TYPE_FLOAT = 9;
constexpr uint16_t VEM_TYPE_DOUBLE = 10;

struct vemRegistry {
    vecList* pStates;
    vecList* pExtensions;
    vecList* pParameters;
    vecList* pReserved;  // created and freed with the others, never filled
};

struct vemState {
    char* pName;
    vecList* pAttachments;
    int32_t bEnabled;
};

struct vemExtension {
    char* pName;
    vemExtensionFunc pFunc;
    vemReleaseFunc pRelease;
    void* pData;
    vecList* pAttachments;
    int32_t bEnabled;
};

// One attachment sits in both the extension's and the state's attachment list.
struct vemAttachment {
    uint16_t wPriority;
    vemExtension* pExtension;
    vemState* pState;
};

struct vemParameter {
    char* pName;
    union {
        void* pAddress;
        float fConst;
        int16_t sConst;
    } value;
    uint32_t dwCount;  // elements of arrays and tables, bytes of structures, 0 otherwise
    uint16_t wType;
    uint16_t wKind;
};

// The registry operations as one table, in their fixed order.
struct vemInterface {
    vecElement* (*vemUnregisterState)(vemRegistry*, vecElement*);
    vecElement* (*vemRegisterState)(vemRegistry*, const char*);
    int (*vemServiceState)(vecElement*);
    int (*vemDisableState)(vecElement*);
    int (*vemEnableState)(vecElement*);
    vecElement* (*vemGetState)(vemRegistry*, const char*);
    void (*vemShowStates)();
    vecElement* (*vemUnregisterExtension)(vemRegistry*, vecElement*);
    vecElement* (*vemRegisterExtension)(vemRegistry*, const char*, vemExtensionFunc, vemReleaseFunc, void*);
    vecElement* (*vemGetExtension)(vemRegistry*, const char*);
    int (*vemDisableExtension)(vecElement*);
    int (*vemEnableExtension)(vecElement*);
    int (*vemAttachExtension)(vecElement*, vecElement*, uint16_t);
    int (*vemDetachExtension)(vecElement*, vecElement*);
    vemExtensionFunc (*vemGetExtensionFunc)(vecElement*);
    int (*vemSetExtensionFunc)(vecElement*, vemExtensionFunc);
    void* (*vemGetExtensionData)(vecElement*);
    int (*vemSetExtensionData)(vecElement*, void*);
    void (*vemShowExtensions)();
    vecElement* (*vemUnregisterParameter)(vemRegistry*, vecElement*);
    vecElement* (*vemRegisterArray)(vemRegistry*, void*, uint16_t, uint32_t, const char*);
    vecElement* (*vemRegisterTable)(vemRegistry*, void*, uint16_t, uint32_t, const char*);
    vecElement* (*vemRegisterVariable)(vemRegistry*, void*, uint16_t, const char*);
    vecElement* (*vemRegisterStruct)(vemRegistry*, void*, uint32_t, const char*);
    vecElement* (*vemRegisterConstFloat)(vemRegistry*, float, const char*);
    vecElement* (*vemRegisterConstShort)(vemRegistry*, int16_t, const char*);
    vecElement* (*vemGetParameter)(vemRegistry*, const char*);
    int (*vemGetParameterData)(vecElement*, void*);
    int (*vemSetParameterData)(vecElement*, const void*);
    void (*vemShowParameters)();
};

struct vemHandle {
    vemRegistry* pRegistry;
    vemInterface* pInterface;
};

// The registry with four empty lists and its operation table; null when memory is exhausted.
vemHandle* vemInit();
// Unregisters every state, extension and parameter and frees everything; answers null.
vemHandle* vemFree(vemHandle* handle);

vecElement* vemRegisterState(vemRegistry* registry, const char* name);
vecElement* vemUnregisterState(vemRegistry* registry, vecElement* state);
vecElement* vemGetState(vemRegistry* registry, const char* name);
int vemEnableState(vecElement* state);
int vemDisableState(vecElement* state);
// 0, or 1 when the state is missing or disabled.
int vemServiceState(vecElement* state);
void vemShowStates();

vecElement* vemRegisterExtension(vemRegistry* registry, const char* name, vemExtensionFunc func,
                                 vemReleaseFunc release, void* data);
vecElement* vemUnregisterExtension(vemRegistry* registry, vecElement* extension);
vecElement* vemGetExtension(vemRegistry* registry, const char* name);
int vemEnableExtension(vecElement* extension);
int vemDisableExtension(vecElement* extension);
// 0, or 1 when memory is exhausted.
int vemAttachExtension(vecElement* state, vecElement* extension, uint16_t priority);
// 0, or 1 when no attachment links the two.
int vemDetachExtension(vecElement* state, vecElement* extension);
vemExtensionFunc vemGetExtensionFunc(vecElement* extension);
int vemSetExtensionFunc(vecElement* extension, vemExtensionFunc func);
void* vemGetExtensionData(vecElement* extension);
int vemSetExtensionData(vecElement* extension, void* data);
void vemShowExtensions();

vecElement* vemRegisterVariable(vemRegistry* registry, void* address, uint16_t type, const char* name);
vecElement* vemRegisterConstFloat(vemRegistry* registry, float value, const char* name);
vecElement* vemRegisterConstShort(vemRegistry* registry, int16_t value, const char* name);
vecElement* vemRegisterArray(vemRegistry* registry, void* address, uint16_t type, uint32_t count, const char* name);
vecElement* vemRegisterTable(vemRegistry* registry, void* address, uint16_t type, uint32_t count, const char* name);
vecElement* vemRegisterStruct(vemRegistry* registry, void* address, uint32_t size, const char* name);
vecElement* vemUnregisterParameter(vemRegistry* registry, vecElement* parameter);
vecElement* vemGetParameter(vemRegistry* registry, const char* name);
// Copy the parameter's value out of or into the caller's memory; 0, or 1 for a kind or type
// that does not allow it.
int vemGetParameterData(vecElement* parameter, void* destination);
int vemSetParameterData(vecElement* parameter, const void* source);
void vemShowParameters();
