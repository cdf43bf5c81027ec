// The files the world deletes when it goes.
#include "world/core/TempFiles.h"

#include "world/core/WorldEntries.h"

#include <cstdio>
#include <cstring>

namespace tvx::world {

namespace {

// Keeps a list of paths and deletes their files on request, matching paths by exact text; a null
// path equals nothing, not even another null.
bool same(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

}  // namespace

void TempFiles::addfiletoremove(const char* path) {
    if (path) filestoremove_.add(new TRemoveFileNode(path));
}

void TempFiles::removefiletoremove(const char* path) {
    for (SWlistnode* n = filestoremove_.getfirst(); n; n = n->next)
        if (same(static_cast<TRemoveFileNode*>(n)->path.get(), path)) {
            // The return must follow at once, since the loop would otherwise step on from the
            // removed entry; a path added twice takes two calls.
            filestoremove_.remove(n);
            return;
        }
}

void TempFiles::cleanfilestoremove() {
    for (SWlistnode* n = filestoremove_.getfirst(); n; n = n->next)
        std::remove(static_cast<TRemoveFileNode*>(n)->path.get());
}

}  // namespace tvx::world
