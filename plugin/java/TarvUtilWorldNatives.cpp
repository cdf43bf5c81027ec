// The natives of com/tarvex/TarvUtil that find, fire and switch events, read and write the
// properties a world shows to Java, and load, show, hide, unload and inspect sub-worlds.
#include "plugin/java/Conversions.h"
#include "plugin/java/NativeFrame.h"
#include "plugin/java/Natives.h"

#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "interact/values/NumberText.h"
#include "interact/values/Property.h"
#include "interact/values/Value.h"
#include "media/Sound.h"
#include "plugin/player/Browser.h"
#include "plugin/player/HostWorld.h"
#include "nodes/Node.h"
#include "world/subworld/SubWorld.h"
#include "world/subworld/SubWorldScheduler.h"
#include "world/subworld/SubWorlds.h"
#include "world/core/World.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace tvx::plugin::natives {

namespace {

// The answer of the reference look-ups when the instance handle reached no player.
constexpr jint kNoInstanceReference = 1;

// The setters' answers.
constexpr jint kWritten = 1;
constexpr jint kRefused = -1;
constexpr jint kReadOnly = -2;

// A property Java may see: of that name in the list, with its visible flag.
SWproperty2* visible_property(SWproperties2* list, const char* name) {
    SWproperty2* p = list ? list->findbyname(name) : nullptr;
    return p && (p->getflags() & tvx::interact::kPropertyVisible) != 0 ? p : nullptr;
}

// The value a getter's selector names: 0 the initial, 1 the current, -1 the previous one.
SWvalue* selected_value(SWproperty2* property, jint which) {
    switch (which) {
    case 0: return property->getinitialvalue();
    case 1: return property->getcurvalue();
    case -1: return property->getprevvalue();
    default: return nullptr;
    }
}

// A getter: property 0 or no report answers at once and leaves the report alone, as does a
// handle that names no property of this world; otherwise the value is read under the bracket
// and the report is written after the gate is left.
template <class T, class Out>
auto get_property(JRIEnv* env, jint tarv, jint property, jint which, jref report, Out&& out) {
    using Result = decltype(out(std::declval<T&>()));
    if (property == 0 || !report) return Result{};
    T value{};
    bool ok = false;
    {
        NativeFrame frame(tarv);
        if (!frame) return Result{};
        SWproperty2* p = frame.property(property);
        if (!p) return Result{};
        if (SWvalue* v = selected_value(p, which)) ok = v->getvalue(value, 0);
    }
    ReportBack(env, report, ok);
    return ok ? out(value) : Result{};
}

// A setter: 0 without a property, -2 when Java may not edit it, else whether the current
// value took the value: 1, or -1 when it refused the conversion. The editable test is made
// under the bracket with the write.
template <class Write>
jint set_property(jint tarv, jint property, Write&& write) {
    if (property == 0) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    SWproperty2* p = frame.property(property);
    if (!p) return 0;
    if ((p->getflags() & tvx::interact::kPropertyEditable) == 0) return kReadOnly;
    SWvalue* current = p->getcurvalue();
    return current && write(*current) ? kWritten : kRefused;
}

// Whether a text gives a value of this kind only finite floats, read as the value reads it: the
// leading number for a float, up to 3, 4 or 16 numbers separated by commas for a vector, a
// quaternion or a matrix (numbers the text does not reach read as 0). Other kinds read no floats.
bool finite_numbers(const char* text, int32_t kind) {
    const int count = kind == tvx::interact::kKindFloat        ? 1
                      : kind == tvx::interact::kKindVector     ? 3
                      : kind == tvx::interact::kKindQuaternion ? 4
                      : kind == tvx::interact::kKindMatrix     ? 16
                                                               : 0;
    const char* p = text;
    for (int i = 0; p && i < count; ++i) {
        if (i > 0) {
            if (*p != ',') break;
            ++p;
        }
        const char* stop = p;
        const double v = tvx::interact::parse_double(p, &stop);
        if (stop == p) break;
        // Beyond the float range the number would become an infinity.
        if (!(std::fabs(v) <= double(FLT_MAX))) return false;
        p = stop;
    }
    return true;
}

// The merge records of one kind of a sub-world's merged objects.
using RecordList = CTvx_SW_Nodes CTvx_SubWorldInstance::*;

// The name a sub-world's merge gave in the running world to the object that `name` named in the
// sub-world's own file; null for sub-world 0, no name, no merge yet or no record of it.
jref merged_name(JRIEnv* env, jint tarv, jint subworld, jref name, RecordList list) {
    if (subworld == 0) return 0;
    const Text old = Java2CText(env, name);
    if (!old) return 0;
    Text renamed;
    {
        NativeFrame frame(tarv);
        if (!frame) return 0;
        CTvx_SubWorld* s = frame.subworld(subworld);
        // The records of the instance the last merge wrote into.
        CTvx_SubWorldInstance* instance = s ? s->GetCurrentInstance() : nullptr;
        if (!instance) return 0;
        const CTvx_SW_Node* record = (instance->*list).Get(old.get());
        if (!record) return 0;
        const size_t n = std::strlen(record->GetNewName());
        renamed.reset(new char[n + 1]);
        std::memcpy(renamed.get(), record->GetNewName(), n + 1);
    }
    return StringOut(env, renamed.get());
}

// Whether the instance has merged: a download still queued or under way holds it in a schedule.
bool merged_instance(CTvx_SubWorlds* subworlds, const CTvx_SubWorldInstance* instance) {
    if (!instance) return false;
    CTvx_SubWorldScheduler* scheduler = subworlds->GetScheduler();
    const CTvx_SubWorldSchedulerNode* current = scheduler->GetCurrentSchedule();
    if (current && current->GetInstance() == instance) return false;
    for (const CTvx_SubWorldSchedulerNode* n = scheduler->GetFirstSchedule(); n; n = n->GetNext())
        if (n->GetInstance() == instance) return false;
    return true;
}

}  // namespace

// ---- events ----

jint Java_com_tarvex_TarvUtil_getEventReference(JRIEnv* env, jref, jint tarv, jref name) {
    const Text text = Java2CText(env, name);
    NativeFrame frame(tarv);
    if (frame.unreachable()) return kNoInstanceReference;
    if (!frame || !text) return 0;
    return frame.handle(frame.world()->getevent(text.get()));
}

void Java_com_tarvex_TarvUtil_trigger(JRIEnv*, jref, jint tarv, jint event) {
    if (event == 0) return;
    NativeFrame frame(tarv);
    if (!frame) return;
    // It fires in the next frame.
    if (SWevent* e = frame.event(event)) e->setsignal(nullptr);
}

void Java_com_tarvex_TarvUtil_activate(JRIEnv*, jref, jint tarv, jint event) {
    if (event == 0) return;
    NativeFrame frame(tarv);
    if (!frame) return;
    if (SWevent* e = frame.event(event)) e->markstatus(true);
}

void Java_com_tarvex_TarvUtil_deactivate(JRIEnv*, jref, jint tarv, jint event) {
    if (event == 0) return;
    NativeFrame frame(tarv);
    if (!frame) return;
    if (SWevent* e = frame.event(event)) e->markstatus(false);
}

// ---- properties ----

jint Java_com_tarvex_TarvUtil_getNodeProperty(JRIEnv* env, jref, jint tarv, jint node, jref name) {
    if (node == 0) return 0;
    const Text text = Java2CText(env, name);
    if (!text) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    SWnode* n = frame.node(node);
    return frame.handle(n ? visible_property(n, text.get()) : nullptr);
}

jint Java_com_tarvex_TarvUtil_getSoundProperty(JRIEnv* env, jref, jint tarv, jref sound, jref name) {
    const Text sound_name = Java2CText(env, sound);
    const Text text = Java2CText(env, name);
    if (!sound_name || !text) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    CTvx_Sounds* sounds = frame.world()->getsounds();
    CTvx_Sound* s = sounds ? sounds->FindByName(sound_name.get()) : nullptr;
    return frame.handle(s ? visible_property(s, text.get()) : nullptr);
}

jint Java_com_tarvex_TarvUtil_getEventProperty(JRIEnv* env, jref, jint tarv, jref event, jref name) {
    const Text event_name = Java2CText(env, event);
    const Text text = Java2CText(env, name);
    if (!event_name || !text) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    SWevent* e = frame.world()->getevent(event_name.get());
    return frame.handle(e ? visible_property(e, text.get()) : nullptr);
}

jint Java_com_tarvex_TarvUtil_getPropertyType(JRIEnv*, jref, jint tarv, jint property) {
    if (property == 0) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    SWproperty2* p = frame.property(property);
    return p ? jint(p->gettype()) : 0;
}

jbool Java_com_tarvex_TarvUtil_isPropertyEditable(JRIEnv*, jref, jint tarv, jint property) {
    if (property == 0) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    SWproperty2* p = frame.property(property);
    return p && (p->getflags() & tvx::interact::kPropertyEditable) != 0 ? 1 : 0;
}

jint Java_com_tarvex_TarvUtil_getPropertyInteger(JRIEnv* env, jref, jint tarv, jint property, jint which, jref report) {
    return get_property<int32_t>(env, tarv, property, which, report, [](int32_t v) { return jint(v); });
}

jfloat Java_com_tarvex_TarvUtil_getPropertyFloat(JRIEnv* env, jref, jint tarv, jint property, jint which, jref report) {
    return get_property<float>(env, tarv, property, which, report, [](float v) { return jfloat(v); });
}

jbool Java_com_tarvex_TarvUtil_getPropertyBoolean(JRIEnv* env, jref, jint tarv, jint property, jint which, jref report) {
    return get_property<bool>(env, tarv, property, which, report, [](bool v) { return jbool(v ? 1 : 0); });
}

jref Java_com_tarvex_TarvUtil_getPropertyString(JRIEnv* env, jref, jint tarv, jint property, jint which, jref report) {
    // The text is the native's: the Java string is made from it after the gate is left, and it
    // is freed on every road out.
    return get_property<tvx::Text>(env, tarv, property, which, report, [env](tvx::Text& text) {
        return text ? StringOut(env, text.get()) : jref(0);
    });
}

jint Java_com_tarvex_TarvUtil_setPropertyInteger(JRIEnv*, jref, jint tarv, jint property, jint value) {
    return set_property(tarv, property, [value](SWvalue& v) { return v.setvalue(int32_t(value), 0); });
}

jint Java_com_tarvex_TarvUtil_setPropertyFloat(JRIEnv*, jref, jint tarv, jint property, jfloat value) {
    // A float property can view a node's transform: NaN or infinity is refused as a value that
    // does not convert.
    return set_property(tarv, property, [value](SWvalue& v) { return std::isfinite(value) && v.setvalue(float(value), 0); });
}

jint Java_com_tarvex_TarvUtil_setPropertyBoolean(JRIEnv*, jref, jint tarv, jint property, jbool value) {
    return set_property(tarv, property, [value](SWvalue& v) { return v.setvalue(value != 0, 0); });
}

jint Java_com_tarvex_TarvUtil_setPropertyString(JRIEnv* env, jref, jint tarv, jint property, jref value) {
    const Text text = Java2CText(env, value);
    if (!text) return 0;
    // A number property can view a node's transform: a text of numbers that are not finite floats
    // is refused as a value that does not convert, as setPropertyFloat refuses them.
    return set_property(tarv, property, [&text](SWvalue& v) {
        return finite_numbers(text.get(), v.gettype()) && v.setvalue(static_cast<const char*>(text.get()), 0);
    });
}

// ---- sub-worlds ----

jint Java_com_tarvex_TarvUtil_getWorldReference(JRIEnv* env, jref, jint tarv, jref name) {
    const Text text = Java2CText(env, name);
    if (!text) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    CTvx_SubWorlds* subworlds = frame.world()->getsubworlds();
    for (CTvx_SubWorld* s = subworlds ? subworlds->GetFirst() : nullptr; s; s = s->GetNext())
        if (s->GetName() && std::strcmp(s->GetName(), text.get()) == 0) return frame.handle(s);
    return 0;
}

jint Java_com_tarvex_TarvUtil_loadWorld(JRIEnv* env, jref, jint tarv, jref url, jref name, jref event, jint parent,
                                        jref placement) {
    Text link = Java2CText(env, url);
    if (!link) return 0;
    std::unique_ptr<SWimportzoactionnode> action(new (std::nothrow) SWimportzoactionnode());
    if (!action) return 0;
    action->seturltoset(link.get());
    link.reset();
    // The placement is read before the gate; one that is not finite places nothing.
    if (placement) {
        CTvx_Matrix m;
        if (!JavaMatrix2TarvMatrix(env, placement, m) || !AllFinite(m)) return 0;
        action->placement = m;
        action->useplacement = true;
    }
    Text event_name = Java2CText(env, event);
    const Text world_name = Java2CText(env, name);
    NativeFrame frame(tarv);
    if (!frame) return 0;
    if (parent != 0) {
        SWnode* p = frame.node(parent);
        if (!p) return 0;
        // Copied now: the merge looks the parent up by this name.
        action->setrootname(p->getname());
    }
    CTvx_SubWorlds* subworlds = frame.world()->getsubworlds();
    if (!subworlds) return 0;
    CTvx_SubWorld* s = subworlds->Add();
    if (!s) return 0;
    // Without a name it keeps the free "World<n>" the list gave it.
    if (world_name) s->SetName(world_name.get());
    const jint handle = frame.handle(s);
    if (handle == 0) {
        // A sub-world Java could not name is not left behind.
        subworlds->Remove(s);
        return 0;
    }
    if (frame.player()->OnGuiThread()) {
        // The schedule keeps copies of what it needs of the action; a refused URL undoes it.
        subworlds->ScheduleDownload(s, action.get(), event_name.get());
    } else if (!frame.player()->QueueSubWorldFromJava(uint32_t(handle), std::move(action), std::move(event_name))) {
        // Scheduling asks the browser for the file, which only its GUI thread may do: on a Java
        // thread the download is scheduled at the next tick. A load that cannot wait is undone.
        subworlds->Remove(s);
        return 0;
    }
    return handle;
}

jbool Java_com_tarvex_TarvUtil_setWorldVisible(JRIEnv*, jref, jint tarv, jint subworld, jbool visible) {
    if (subworld == 0) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    CTvx_SubWorld* s = frame.subworld(subworld);
    if (!s) return 0;
    // The last hidden instance is shown, or the last shown one hidden.
    if (visible != 0)
        s->UnHide(false, true);
    else
        s->Hide(false, true);
    frame.world()->windows().InvalidateAntialiasing(true);
    return 1;
}

jbool Java_com_tarvex_TarvUtil_isWorldVisible(JRIEnv*, jref, jint tarv, jint subworld) {
    if (subworld == 0) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    CTvx_SubWorld* s = frame.subworld(subworld);
    CTvx_SubWorlds* subworlds = frame.world()->getsubworlds();
    // The first instance's mark, once that instance has merged.
    return s && subworlds && merged_instance(subworlds, s->GetFirstInstance()) && !s->IsHidden() ? 1 : 0;
}

jbool Java_com_tarvex_TarvUtil_unloadWorld(JRIEnv*, jref, jint tarv, jint subworld) {
    if (subworld == 0) return 0;
    NativeFrame frame(tarv);
    if (!frame) return 0;
    CTvx_SubWorld* s = frame.subworld(subworld);
    CTvx_SubWorlds* subworlds = frame.world()->getsubworlds();
    if (!s || !subworlds) return 0;
    // The sub-world goes with its handle: a second unload finds nothing.
    subworlds->Remove(s);
    frame.world()->windows().InvalidateAntialiasing(true);
    return 1;
}

jref Java_com_tarvex_TarvUtil_getWorldTextureName(JRIEnv* env, jref, jint tarv, jint subworld, jref name) {
    return merged_name(env, tarv, subworld, name, &CTvx_SubWorldInstance::textures);
}

jref Java_com_tarvex_TarvUtil_getWorldMaterialName(JRIEnv* env, jref, jint tarv, jint subworld, jref name) {
    return merged_name(env, tarv, subworld, name, &CTvx_SubWorldInstance::materials);
}

jref Java_com_tarvex_TarvUtil_getWorldSceneGraphName(JRIEnv* env, jref, jint tarv, jint subworld, jref name) {
    return merged_name(env, tarv, subworld, name, &CTvx_SubWorldInstance::scenegraphnodes);
}

jref Java_com_tarvex_TarvUtil_getWorldSoundName(JRIEnv* env, jref, jint tarv, jint subworld, jref name) {
    return merged_name(env, tarv, subworld, name, &CTvx_SubWorldInstance::sounds);
}

jref Java_com_tarvex_TarvUtil_getWorldExpressionName(JRIEnv* env, jref, jint tarv, jint subworld, jref name) {
    return merged_name(env, tarv, subworld, name, &CTvx_SubWorldInstance::expressions);
}

jref Java_com_tarvex_TarvUtil_getWorldToolTipName(JRIEnv* env, jref, jint tarv, jint subworld, jref name) {
    return merged_name(env, tarv, subworld, name, &CTvx_SubWorldInstance::tooltips);
}

jref Java_com_tarvex_TarvUtil_getWorldEventName(JRIEnv* env, jref, jint tarv, jint subworld, jref name) {
    return merged_name(env, tarv, subworld, name, &CTvx_SubWorldInstance::events);
}

jref Java_com_tarvex_TarvUtil_getWorldActionName(JRIEnv* env, jref, jint tarv, jint subworld, jref name) {
    return merged_name(env, tarv, subworld, name, &CTvx_SubWorldInstance::actions);
}

jref Java_com_tarvex_TarvUtil_getWorldName(JRIEnv* env, jref, jint tarv, jint subworld, jref name) {
    return merged_name(env, tarv, subworld, name, &CTvx_SubWorldInstance::subworlds);
}

}  // namespace tvx::plugin::natives
