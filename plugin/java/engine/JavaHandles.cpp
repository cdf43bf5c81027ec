// The process's table of handles for Java, and the typed issue and look-up of each kind.
#include "plugin/java/engine/JavaHandles.h"

#include "interact/events/Event.h"
#include "interact/values/Property.h"
#include "plugin/java/engine/JavaEngine.h"
#include "render/surface/Graphics.h"
#include "render/surface/Surface.h"
#include "scene/sprites/SpriteBank.h"
#include "scene/textures/Texture.h"
#include "anim/input/Devices.h"
#include "nodes/Node.h"
#include "world/resources/Resources.h"
#include "world/subworld/SubWorld.h"

// Turns the viewer's objects into numbers that Java can hold, and those numbers back into objects,
// through one table made on first use. Issuing goes through IssueJavaHandle, which keeps the
// number in the object's own handle member, so the same object handed out twice under one owner
// keeps its number. The owner-checked look-ups compare kind and owning world before the untyped
// pointer is cast, and the typed functions add the kind and the cast. A handle ends when it is
// released, when its object is reissued for another owner, or when its world gives back what it
// owns.
tvx::HandleTable& JavaHandles() {
    static tvx::HandleTable table;
    return table;
}

void ReleaseJavaHandle(uint32_t handle) { JavaHandles().release(handle); }

uint32_t IssueJavaHandle(void* object, tvx::HandleMember& member, JavaHandleKind kind, const SWworld* owner) {
    if (!object) return 0;
    // Stored again at each issue, which is harmless because the pointer is the same; it is in
    // place before this call puts a number into the member.
    tvx::HandleMember::release_function().store(&ReleaseJavaHandle, std::memory_order_release);
    tvx::HandleTable& table = JavaHandles();
    const uint32_t held = member.get();
    tvx::HandleTable::Entry entry;
    // An object that holds 7 from world A gets 7 again under A. Under world B the owner test
    // fails, 7 is released and a new number is issued.
    if (held && table.find(held, entry) && entry.value == object && entry.kind == kind && entry.owner == owner)
        return held;
    // A handle of another owner (the object moved into another world) or one given back with its
    // world is replaced; the old one names nothing from now on.
    if (held) table.release(held);
    // A 0 from a full table is stored too, so the member reads as holding no handle and the next
    // issue tries again.
    const uint32_t issued = table.issue(object, kind, owner);
    member.set(issued);
    return issued;
}

SWworld* FindJavaHandleOwner(uint32_t handle, JavaHandleKind kind) {
    tvx::HandleTable::Entry entry;
    // A handle issued without a world answers null here, just like a dead one or one of another
    // kind.
    if (!JavaHandles().find(handle, entry) || entry.kind != kind || !entry.owner) return nullptr;
    // Every handle is issued with the world that owns its object, which worlds hand out as their own.
    return const_cast<SWworld*>(static_cast<const SWworld*>(entry.owner));
}

void* FindJavaObject(uint32_t handle, JavaHandleKind kind, const SWworld* owner) {
    tvx::HandleTable::Entry entry;
    // A null owner is refused outright, since it would otherwise match the entries that were
    // issued without a world.
    if (!owner || !JavaHandles().find(handle, entry) || entry.kind != kind || entry.owner != owner) return nullptr;
    return entry.value;
}

void ReleaseWorldJavaHandles(const SWworld* world) {
    if (world) JavaHandles().release_owned(world);
}

CJavaEngine* FindJavaEngine(uint32_t handle, const SWworld* owner) {
    return static_cast<CJavaEngine*>(FindJavaObject(handle, kJavaHandleEngine, owner));
}

// Goes by kind alone, so it can also find an engine issued without a world, which the
// owner-checked form cannot.
CJavaEngine* FindJavaEngine(uint32_t handle) {
    return static_cast<CJavaEngine*>(JavaHandles().lookup(handle, kJavaHandleEngine));
}

#define TVX_JAVA_HANDLE_KIND(Type, Kind, Find)                                              \
    uint32_t JavaHandleOf(Type* object, const SWworld* owner) {                             \
        return object ? IssueJavaHandle(object, object->javahandle(), Kind, owner) : 0;     \
    }                                                                                       \
    Type* Find(uint32_t handle, const SWworld* owner) {                                     \
        return static_cast<Type*>(FindJavaObject(handle, Kind, owner));                     \
    }

TVX_JAVA_HANDLE_KIND(SWevent, kJavaHandleEvent, FindJavaEvent)
TVX_JAVA_HANDLE_KIND(SWproperty2, kJavaHandleProperty, FindJavaProperty)
TVX_JAVA_HANDLE_KIND(CTvx_Texture, kJavaHandleTexture, FindJavaTexture)
TVX_JAVA_HANDLE_KIND(SWresource, kJavaHandleResource, FindJavaResource)
TVX_JAVA_HANDLE_KIND(CTvx_SubWorld, kJavaHandleSubWorld, FindJavaSubWorld)
TVX_JAVA_HANDLE_KIND(SWsurface, kJavaHandleSurface, FindJavaSurface)
TVX_JAVA_HANDLE_KIND(SWgraphics, kJavaHandleGraphics, FindJavaGraphics)
TVX_JAVA_HANDLE_KIND(CTvx_SpriteBank, kJavaHandleSpriteBank, FindJavaSpriteBank)
TVX_JAVA_HANDLE_KIND(CTvx_MouseDevice, kJavaHandleMouseDevice, FindJavaMouseDevice)

#undef TVX_JAVA_HANDLE_KIND

uint32_t JavaHandleOf(SWnode* node, const SWworld* owner) {
    return node ? IssueJavaHandle(node, node->javahandle(), kJavaHandleNode, owner) : 0;
}

SWnode* FindJavaNode(uint32_t handle, const SWworld* owner, uint8_t typebits) {
    auto* node = static_cast<SWnode*>(FindJavaObject(handle, kJavaHandleNode, owner));
    // All the bits asked for must be set: 33 (movable 1 and mesh 32) accepts a type of 97 but
    // refuses 32. With 0 the test passes for every node.
    if (!node || (node->gettype() & typebits) != typebits) return nullptr;
    return node;
}

uint32_t JavaHandleOf(CJavaEngine* engine, const SWworld* owner) {
    // The address enters the table as that of a CJavaEngine, the type FindJavaEngine casts back
    // to. The class has two bases, so an address taken through one of them could differ.
    return engine ? IssueJavaHandle(static_cast<void*>(engine), engine->javahandle(), kJavaHandleEngine, owner) : 0;
}
