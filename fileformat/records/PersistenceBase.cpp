// Factory list and interned class-id entries of the persistence registry.
#include "fileformat/records/PersistenceBase.h"

#include "fileformat/io/Bytes.h"

#include <new>

namespace {

// Holds the global registry without ever running its destructor: a module's static destructor
// that deletes a container must still find the class-id entries alive.
union RegistryStorage {
    constexpr RegistryStorage() : registry() {}
    ~RegistryStorage() {}
    CTvx_PersistenceBase registry;
};

constinit RegistryStorage g_registry_storage;

}  // namespace

constinit CTvx_PersistenceBase& GlobalPersistenceBase = g_registry_storage.registry;

CTvx_PersistenceBase::~CTvx_PersistenceBase() {
    while (factories_) {
        FactoryEntry* next = factories_->next;
        delete factories_;
        factories_ = next;
    }
    while (entries_) {
        Entry* next = entries_->next;
        delete entries_;
        entries_ = next;
    }
}

void CTvx_PersistenceBase::PersistenceInit() {
    if (initialised_) return;
    entries_ = last_entry_ = new Entry{nullptr, tvx::fourcc("CONT"), nullptr};
    initialised_ = true;
}

bool CTvx_PersistenceBase::AddFactory(uint32_t id, Factory factory) {
    PersistenceInit();
    auto* entry = new (std::nothrow) FactoryEntry{id, factory, factories_};
    if (!entry) return false;
    factories_ = entry;
    return true;
}

void* CTvx_PersistenceBase::ManufactureInstance(uint32_t id) const {
    for (const FactoryEntry* f = factories_; f; f = f->next)
        if (f->id == id && f->factory) return f->factory();
    return nullptr;
}

const CTvx_PersistenceBase::Entry* CTvx_PersistenceBase::RegisterIDEntry(const Entry* parent,
                                                                        uint32_t id) {
    PersistenceInit();
    // Linear, and run for every level of every container constructed: there are a few dozen
    // entries in a whole process.
    for (const Entry* e = entries_; e; e = e->next)
        if (e->parent == parent && e->id == id) return e;
    auto* entry = new (std::nothrow) Entry{parent, id, nullptr};
    if (!entry) return nullptr;
    last_entry_->next = entry;
    last_entry_ = entry;
    return entry;
}

const CTvx_PersistenceBase::Entry* CTvx_PersistenceBase::RootEntry() {
    PersistenceInit();
    return entries_;
}
