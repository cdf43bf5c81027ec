// The process-wide registry from four-character class ids to factories, and the interned class-id
// chains that every container's type test walks.
#pragma once

#include <cstdint>

class CTvx_PersistenceBase {
public:
    // A factory answers a new object of its class; for containers, the pointer to its
    // CTvx_Container part (see tvx_container_factory in Container.h).
    using Factory = void* (*)(void);

    // One link of an interned class-id chain. An entry stands for the whole chain from itself up
    // to the root "CONT"; there is at most one entry per (parent, id), so objects of one class
    // share an entry and chains compare by pointer.
    struct Entry {
        const Entry* parent;
        uint32_t id;
        Entry* next;  // creation order, for the interning lookup
    };

    // Constant-initialised, so the global registry exists before any static initialiser runs;
    // its lists are built on first use.
    constexpr CTvx_PersistenceBase() = default;
    virtual ~CTvx_PersistenceBase();
    CTvx_PersistenceBase(const CTvx_PersistenceBase&) = delete;
    CTvx_PersistenceBase& operator=(const CTvx_PersistenceBase&) = delete;

    // Puts (id, factory) in front, so a later registration of an id wins; false only when no
    // entry could be allocated.
    bool AddFactory(uint32_t id, Factory factory);
    // The new object of the newest factory registered for the id, or null.
    void* ManufactureInstance(uint32_t id) const;
    // The interned entry for (parent, id), appended when new; null only when out of memory.
    const Entry* RegisterIDEntry(const Entry* parent, uint32_t id);
    // The root entry "CONT" with which every container's chain starts.
    const Entry* RootEntry();

    static uint32_t GetID(const Entry* entry) { return entry ? entry->id : 0; }
    // The id `levels` parents up (0 = the entry itself); 0 when the chain is shorter.
    static uint32_t GetID(const Entry* entry, int32_t levels) {
        for (; entry && levels > 0; --levels) entry = entry->parent;
        return entry ? entry->id : 0;
    }
    static bool HasID(const Entry* entry, uint32_t id) {
        for (; entry; entry = entry->parent)
            if (entry->id == id) return true;
        return false;
    }

    // Sets the lists up once: no factories, only the root entry. Does nothing afterwards, so
    // registrations made before the registry's own set-up are kept.
    void PersistenceInit();

private:
    struct FactoryEntry {
        uint32_t id;
        Factory factory;
        FactoryEntry* next;
    };

    FactoryEntry* factories_ = nullptr;
    Entry* entries_ = nullptr;
    Entry* last_entry_ = nullptr;
    bool initialised_ = false;
};

// The one registry of the process. Never torn down: static initialisers of every module register
// factories into it, and containers may still be built or destroyed during static destruction.
extern constinit CTvx_PersistenceBase& GlobalPersistenceBase;
