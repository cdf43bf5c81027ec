// The world's sound operation queues, the files it deletes when it goes and the Java class lookups.
#include "world/World.h"

#include "fileformat/Path.h"
#include "world/JavaClass.h"
#include "world/WorldEntries.h"

#include <cstdio>
#include <cstring>

namespace {

// A null on either side never matches, not even another null, so the searches below find nothing
// for a null argument and pass over entries without a name or path. Case counts.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

void SWworld::asyninit(CTvx_Sound* sound) { initqueue_.add(new asyn_i_node(sound)); }

// Only queues the sound; nothing is played here.
void SWworld::asynplaysound(CTvx_Sound* sound) { playqueue_.add(new asyn_i_node(sound)); }

void SWworld::asynstopsound(CTvx_Sound* sound) { stopqueue_.add(new asyn_i_node(sound)); }

void SWworld::addfiletoremove(const char* path) {
    if (path) filestoremove_.add(new TRemoveFileNode(path));
}

// Takes out the first match only. A path added twice and removed once is therefore still deleted
// by cleanfilestoremove. An unknown path changes nothing.
void SWworld::removefiletoremove(const char* path) {
    for (SWlistnode* n = filestoremove_.getfirst(); n; n = n->next)
        if (same(static_cast<TRemoveFileNode*>(n)->path.get(), path)) {
            filestoremove_.remove(n);
            // Leaves at once, because n is no longer in the list and its next must not be
            // followed.
            return;
        }
}

// A file that is already gone or cannot be deleted is passed over, and the entries stay in the
// list.
void SWworld::cleanfilestoremove() {
    for (SWlistnode* n = filestoremove_.getfirst(); n; n = n->next)
        std::remove(static_cast<TRemoveFileNode*>(n)->path.get());
}

SWjavaclassnode* SWworld::getfirstjavaclass() const {
    return static_cast<SWjavaclassnode*>(javaclasses_.getfirst());
}

SWjavaclassnode* SWworld::findjavaclass(const char* name) const {
    for (SWjavaclassnode* c = getfirstjavaclass(); c; c = c->getnext())
        if (same(c->getname(), name)) return c;
    return nullptr;
}

SWjavaclassnode* SWworld::findjavaclassbyfilename(const char* path) const {
    for (SWjavaclassnode* c = getfirstjavaclass(); c; c = c->getnext())
        if (same(c->getpath(), path)) return c;
    return nullptr;
}

// Only the stored path is shortened, not the argument: a class stored as "lib/A.class" is found by
// "A.class" but not by "other/A.class". The first class that matches either way wins, even if a
// later one has the full path.
SWjavaclassnode* SWworld::findjavaclass_nopath(const char* path) const {
    for (SWjavaclassnode* c = getfirstjavaclass(); c; c = c->getnext())
        if (same(c->getpath(), path) || same(GetFileName(c->getpath()), path)) return c;
    return nullptr;
}
