// The instances' private temporary folders: made under the temporary root with the owner's
// process id in their name and held locked while the owner lives, removed with everything in them
// when the instance goes (or the library, or the process), and swept at the next start when a
// killed process left them behind.
#pragma once

#include <cstddef>

namespace tvx::plugin {

// Makes "<$TMPDIR or /tmp>/tvx-<pid>-XXXXXX" with mode 0700, holds a lock on it for as long as it
// lives, and writes its path with a trailing '/' into path[0, size). On failure (or when the name
// would not fit) it prints the system error as "mkdir" and answers false, the buffer then empty.
// The first call of a process sweeps the folders of dead processes first.
bool MakeTempFolder(char* path, size_t size);

// Removes a folder made by MakeTempFolder with everything in it (links are removed, never
// followed) and lets its lock go. A failure is printed as "rmdir" and answered false.
bool RemoveTempFolder(const char* path);

// Removes, under the temporary root, every folder of this viewer's name whose owning process no
// longer runs and whose lock nobody holds (a process that was killed), with everything in it;
// nothing of another user, nothing that is not a real folder. Answers how many were removed.
int SweepTempFolders();

}  // namespace tvx::plugin
