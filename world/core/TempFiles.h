// The world's temporary files: the folder the host gives for files the world writes (sounds,
// resources), and the files deleted when the world goes.
#pragma once

#include "fileformat/List.h"
#include "fileformat/Text.h"

namespace tvx::world {

class TempFiles {
public:
    TempFiles() = default;
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;

    // The folder the host gives: the setter stores a copy (none for none), the getter answers
    // the copy. File names are appended to it directly.
    void settemppath(const char* path) { temppath_ = tvx::copy_text(path); }
    const char* gettemppath() const { return temppath_.get(); }

    // Files deleted when the world goes. Entries may repeat; removal takes the first equal path
    // (case matters) off the list and leaves the file alone.
    void addfiletoremove(const char* path);
    void removefiletoremove(const char* path);
    // Deletes every listed file, in list order, ignoring failures; the entries stay listed.
    void cleanfilestoremove();
    const SWlist* getfilestoremove() const { return &filestoremove_; }

private:
    SWlist filestoremove_;
    tvx::Text temppath_;
};

}  // namespace tvx::world
