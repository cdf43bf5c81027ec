// An event: one trigger of the interactivity layer (world start, a timer, a click on an object,
// a key, a completed sound, a changed property ...) with its trigger data and its action chain.
#pragma once

#include "fileformat/HandleTable.h"
#include "fileformat/List.h"
#include "interact/values/Properties.h"
#include "interact/events/EventKinds.h"
#include "interact/events/EventNode.h"
#include "interact/values/PropertyLink.h"
#include "fileformat/Text.h"

#include <cstdint>
#include <memory>
#include <optional>

class CTvx_HunkFile;
class CTvx_Key;
class SWaction;
class SWactionnode;
class SWeventhost;
class SWevents;

namespace tvx::interact {
constexpr uint32_t kDefaultTimerPeriod = 1000;
}  // namespace tvx::interact

// An object name to test against (hit targets, sounds, the load monitor).
class totest_node : public SWlistnode {
public:
    explicit totest_node(const char* name) : name(tvx::copy_text(name)) {}
    tvx::Text name;
};
using soundtotest_node = totest_node;

// A key to test against; may be none (an unknown key code), which never matches.
class keytotest_node : public SWlistnode {
public:
    explicit keytotest_node(CTvx_Key* key) : key(key) {}
    CTvx_Key* key;
};

// The objects a load-completion event waits for.
class SWloadmonitor : public SWlist {
public:
    // The type defaults to the tag "TXTB".
    static constexpr uint32_t kDefaultType = uint32_t('T') | uint32_t('X') << 8 | uint32_t('T') << 16 | uint32_t('B') << 24;

    bool completed() const { return completed_ == getnumelements(); }
    // Counts one completion when the type matches and the name is listed.
    void notifycompletion(uint32_t type, const char* name);
    // A new type empties the list.
    void setobjtype(uint32_t type);
    uint32_t getobjtype() const { return type_; }
    void add(const char* name) { SWlist::add(new totest_node(name)); }

private:
    uint32_t type_ = kDefaultType;
    int32_t completed_ = 0;
};

class SWevent : public SWproperties2 {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    SWevent() : SWevent(false, 0) {}
    SWevent(bool autoreset, int32_t kind);
    // Destroys the action chain and the trigger data.
    ~SWevent() override;

    void settype(int32_t kind);
    int32_t gettype() const { return kind_; }
    // Frees the trigger data the kind owns.
    void cleardatasection();

    bool getstatus() const { return status_; }
    bool getinitialstatus() const { return initialstatus_; }
    void setinitialstatus(bool on) { initialstatus_ = on; }
    // Turning the event on also resets it.
    void setstatus(bool on);
    // A change applied by the engine after the frame's evaluation: 1 on, 2 off.
    void markstatus(bool on) { pendingstatus_ = on ? 1 : 2; }
    uint8_t getpendingstatus() const { return pendingstatus_; }
    void clearpendingstatus() { pendingstatus_ = 0; }
    // Clears the signal; a timer starts its period again.
    void reset();
    // Sets the signal and the external flag. A manual event keeps a copy of the text as its Java
    // parameter; the click and motion kinds take the node of that name, when there is one, as hit.
    void setsignal(const char* text);
    bool getsignal() const { return signal_; }
    bool getexternal() const { return external_; }
    void clearexternal() { external_ = false; }
    void setautoreset(bool on) { autoreset_ = on; }
    bool getautoreset() const { return autoreset_; }

    // Renaming an event that had a name rewrites the event actions naming it first.
    void setname(const char* name);
    const char* getname() const { return name_.get(); }
    uint32_t getid() const { return handle_; }
    void setid(uint32_t handle);
    SWevents* getparent() const { return parent_; }
    void setparent(SWevents* parent) { parent_ = parent; }
    SWevent* getnext() const { return next_; }
    // The event's place in its list: later events of a list have larger values.
    uint64_t getorder() const { return order_; }

    // Hit targets (kinds 5-7, 16): names found in the scene graph are kept, others dropped.
    void addhittarget(const char* name);
    void clearhittargetlist();
    SWlist* gethittargets() const;
    tvx::interact::EventNode* gethit() const;
    void sethit(tvx::interact::EventNode* node);
    void sethitsequence(bool on);
    bool gethitsequence() const;
    SWlistnode* gethitposition() const { return hitposition_; }

    // Key targets (kinds 19, 20); a null key is kept.
    void addkeytarget(CTvx_Key* key);
    void clearkeytargetlist();
    SWlist* getkeytargets() const;
    CTvx_Key* getkeypressed() const;
    CTvx_Key* getkeyreleased() const;
    void setpresssequence(bool on);
    bool getpresssequence() const;

    // Sound targets (kind 17).
    void addsoundtarget(const char* name);
    void removesoundtarget(const char* name);
    void clearsoundtargets();
    SWlist* getsoundtargets() const;

    // The property test (kind 18). Names read from a file resolve on need, retried while they
    // do not; a property that dies reads as none.
    void setpropertytotest(SWproperty2* p);
    void setpropertytotestname(const char* name);
    SWproperty2* getpropertytotest();
    void setpropertytocompare(SWproperty2* p);
    void setpropertytocomparename(const char* name);
    SWproperty2* getpropertytocompare();
    void setvaluetotest(const float* v);
    const float* getvaluetotest() const;
    void settestoperator(uint8_t op);
    uint8_t gettestoperator() const;
    void settesttype(bool on);
    bool gettesttype() const;

    // Timer (kind 4).
    void settiming(uint32_t ms);
    uint32_t gettiming() const;
    uint32_t getstarttime() const { return kind_ == tvx::interact::kEventTimer ? starttime_ : 0; }
    // Manual (kind 3).
    const char* getjavaparameter() const;
    // Load completion (kind 21).
    SWloadmonitor* getloadmonitor() const;

    // The action chain, which the event owns.
    void attachaction(SWactionnode* node);
    void attachaction(SWactionnode* node, SWactionnode* after);
    void cutaction(SWactionnode* node);
    void removeaction(SWactionnode* node);
    SWactionnode* getfirstaction() const { return firstaction_; }
    SWactionnode* getlastaction() const { return lastaction_; }
    SWactionnode* findactionbyid(int32_t id) const;
    // Creates the node class of the kind with its defaults, numbers it and appends it.
    SWactionnode* addaction(SWaction* kind);
    // Moves node and every node depending on it (transitively) from their event into this one.
    void stealaction(SWactionnode* node, SWactionnode* after);

    // Reads an event record (its data, actions and properties) up to "END "; false on a read
    // error in the data or when the actions or properties fail.
    bool Load(CTvx_HunkFile* file);
    // Reads an action list; false when a record fails.
    bool LoadActions(CTvx_HunkFile* file);
    // Turns the timings of the legacy translation and rotation into the frame-based ones the
    // engine runs, as old worlds were authored against.
    void ConvertOldActions();

private:
    friend class SWevents;

    bool is_hit_kind() const;
    void set_defaults();
    SWeventhost* host() const;

    uint32_t handle_ = 0;
    SWevents* parent_ = nullptr;
    int32_t kind_ = 0;

    // Trigger data.
    tvx::Text javaparameter_;
    uint32_t starttime_ = 0;
    uint32_t period_ = tvx::interact::kDefaultTimerPeriod;
    bool hitsequence_ = false;
    std::unique_ptr<SWlist> hittargets_;
    tvx::interact::EventNode* hit_ = nullptr;
    SWlistnode* hitposition_ = nullptr;
    std::unique_ptr<SWlist> keytargets_;
    bool presssequence_ = false;
    CTvx_Key* keypressed_ = nullptr;
    CTvx_Key* keyreleased_ = nullptr;
    SWlistnode* keyposition_ = nullptr;
    std::unique_ptr<SWlist> soundtargets_;
    tvx::interact::PropertyLink totest_;
    tvx::interact::PropertyLink tocompare_;
    tvx::Text totestname_;
    tvx::Text tocomparename_;
    std::optional<float> valuetotest_;
    uint8_t testoperator_ = 1;
    bool testtype_ = true;
    std::unique_ptr<SWloadmonitor> loadmonitor_;

    bool initialstatus_ = true;
    bool status_ = true;
    uint8_t pendingstatus_ = 0;
    tvx::Text name_;
    bool autoreset_ = false;
    bool signal_ = false;
    bool external_ = false;
    SWevent* next_ = nullptr;
    SWactionnode* firstaction_ = nullptr;
    SWactionnode* lastaction_ = nullptr;

public:
    // The action node read last by the action loader.
    SWactionnode* lastloaded = nullptr;
    tvx::HandleMember javahandle_;

private:
    // Kept apart from what a pass reads.
    uint64_t order_ = 0;
    // The event list whose index holds the event: set while the event is in that list.
    SWevents* indexedin_ = nullptr;
};
