// The handles by which Java code names the viewer's objects: one checked table for the process,
// so that a number handed back from Java is never taken for an address. An entry holds the
// object, its kind and the world that owns it; a look-up answers the object only for a live
// handle of the kind asked for, owned by the world asked for.
#pragma once

#include "fileformat/HandleTable.h"

#include <cstdint>

class CJavaEngine;
class CTvx_MouseDevice;
class CTvx_SpriteBank;
class CTvx_SubWorld;
class CTvx_Texture;
class SWevent;
class SWgraphics;
class SWnode;
class SWproperty2;
class SWresource;
class SWsurface;
class SWworld;

// Kinds of handle.
enum JavaHandleKind : uint16_t {
    kJavaHandleEngine = 1,
    kJavaHandleNode = 2,
    kJavaHandleEvent = 3,
    kJavaHandleProperty = 4,
    kJavaHandleTexture = 5,
    kJavaHandleResource = 6,
    kJavaHandleSubWorld = 7,
    kJavaHandleSurface = 8,
    kJavaHandleGraphics = 9,
    kJavaHandleSpriteBank = 10,
    kJavaHandleMouseDevice = 11,
};

// Node type bits that natives test: a node qualifies when it has every bit asked for.
enum JavaNodeBits : uint8_t {
    kJavaNodeAny = 0,
    kJavaNodeMovable = 1,
    kJavaNodeMesh = 32,
    kJavaNodeCamera = 64,
};

tvx::HandleTable& JavaHandles();

// Gives a handle back; what the objects' handle members call when the object goes. Installed by
// the first issue.
void ReleaseJavaHandle(uint32_t handle);

// The handle of an object handed to Java: the one it holds when that is still live for this
// object, kind and owner, else a new one kept in the object. 0 for no object or a full table.
uint32_t IssueJavaHandle(void* object, tvx::HandleMember& member, JavaHandleKind kind, const SWworld* owner);

// The world that owns a live handle of that kind; null otherwise.
SWworld* FindJavaHandleOwner(uint32_t handle, JavaHandleKind kind);

// The object of a live handle of that kind and owner; null otherwise (0, stale, made up, another
// kind, another world's).
void* FindJavaObject(uint32_t handle, JavaHandleKind kind, const SWworld* owner);

// Gives back every handle the world owns: what Java kept of it then names nothing. Called when
// the world goes, before its objects do.
void ReleaseWorldJavaHandles(const SWworld* world);

// The engine a handle names when the world owns it, or null for any other value.
CJavaEngine* FindJavaEngine(uint32_t handle, const SWworld* owner);
// The engine a handle names, whichever world owns it.
CJavaEngine* FindJavaEngine(uint32_t handle);

// Typed issue and look-up, one pair per kind (the node look-up tests the type bits).
uint32_t JavaHandleOf(SWnode* node, const SWworld* owner);
uint32_t JavaHandleOf(SWevent* event, const SWworld* owner);
uint32_t JavaHandleOf(SWproperty2* property, const SWworld* owner);
uint32_t JavaHandleOf(CTvx_Texture* texture, const SWworld* owner);
uint32_t JavaHandleOf(SWresource* resource, const SWworld* owner);
uint32_t JavaHandleOf(CTvx_SubWorld* subworld, const SWworld* owner);
uint32_t JavaHandleOf(SWsurface* surface, const SWworld* owner);
uint32_t JavaHandleOf(SWgraphics* graphics, const SWworld* owner);
uint32_t JavaHandleOf(CTvx_SpriteBank* bank, const SWworld* owner);
uint32_t JavaHandleOf(CTvx_MouseDevice* device, const SWworld* owner);
uint32_t JavaHandleOf(CJavaEngine* engine, const SWworld* owner);

SWnode* FindJavaNode(uint32_t handle, const SWworld* owner, uint8_t typebits = kJavaNodeAny);
SWevent* FindJavaEvent(uint32_t handle, const SWworld* owner);
SWproperty2* FindJavaProperty(uint32_t handle, const SWworld* owner);
CTvx_Texture* FindJavaTexture(uint32_t handle, const SWworld* owner);
SWresource* FindJavaResource(uint32_t handle, const SWworld* owner);
CTvx_SubWorld* FindJavaSubWorld(uint32_t handle, const SWworld* owner);
SWsurface* FindJavaSurface(uint32_t handle, const SWworld* owner);
SWgraphics* FindJavaGraphics(uint32_t handle, const SWworld* owner);
CTvx_SpriteBank* FindJavaSpriteBank(uint32_t handle, const SWworld* owner);
CTvx_MouseDevice* FindJavaMouseDevice(uint32_t handle, const SWworld* owner);
