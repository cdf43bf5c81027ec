// The temporary file a sound record's data becomes: the head every sound codec record starts with,
// the safe naming of the file inside the world's private temporary folder, and the raw copy.
#pragma once

#include "media/ChargedFile.h"
#include "mediadecode/Limits.h"

#include <cstdint>
#include <cstdio>

class CTvx_HunkFile;
class CTvx_Sound;

namespace tvx::media {

// Creates, exclusively, a file named after the stored name's base name (the part after its last
// '/' or '\\') inside the folder, and answers its descriptor open for writing with its path written
// to `path`; -1 (and `path` empty) when the folder is not an absolute path, the base name is
// empty, "." or "..", the path would exceed 255 characters, or no name could be made. When the
// base name is taken, the first free "n-<base name>" (n = 1, 2, ...) is used instead.
int create_sound_file(const char* folder, const char* stored_name, char (&path)[mediadecode::kMaxSoundPath + 1]);

// The head of every sound codec record: the name (given to the sound), the stored file name (the
// caller owns the copy, written to `stored`) and, with `variant`, the SC variant byte (stored in
// the sound). False when a field could not be read.
bool read_sound_head(CTvx_HunkFile* file, CTvx_Sound* sound, bool variant, char** stored);

// The output of one sound record: creates the file for the stored name in the temporary folder
// of the sound's world, points the sound at it (keeping the kind its record set) and registers it
// for removal with the world. Without a file the sound has no file name. Its bytes are charged to
// the world's disk pool as they are written; a sound that would pass the pool is left out: its
// file is emptied when it is closed, so that its plays end at once.
class SoundOutput {
public:
    SoundOutput(CTvx_Sound* sound, const char* stored_name);
    ~SoundOutput() { close(); }
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    std::FILE* file() const { return file_; }
    bool created() const { return path_[0] != 0; }
    const char* path() const { return path_; }
    // Bytes the sound may still write (see ChargedFile::room), and the refusal of a decoder that
    // found its output would pass them.
    uint64_t room() const { return charged_.room(); }
    void refuse(uint64_t bytes) { charged_.refuse(bytes); }
    // For output that grows with its record's bytes at a steady rate (a raw copy, a coded stream of
    // fixed frames): see ChargedFile::project_from.
    void project_from(CTvx_HunkFile* input) { charged_.project_from(input); }
    bool refused() const { return charged_.refused(); }
    // Closes the file (once): a refused sound is emptied and its size is 0.
    void close();
    // Hands the open file over to the caller, who closes it.
    std::FILE* release() {
        std::FILE* f = file_;
        file_ = nullptr;
        return f;
    }
    // Queues the sound for initialisation with its world, unless no file was made for it: such a
    // sound could never be made ready, and would hold up every sound queued behind it.
    void queue();

private:
    CTvx_Sound* sound_;
    ChargedFile charged_;
    std::FILE* file_ = nullptr;
    bool closed_ = false;
    char path_[mediadecode::kMaxSoundPath + 1] = {};
};

// Copies `length` bytes of the record to the file (none: read and dropped) in pieces of 8,192
// bytes; once a piece cannot be written the rest is read and dropped. False when a piece could
// not be read whole.
bool copy_raw_sound(CTvx_HunkFile* file, std::FILE* out, uint32_t length);

}  // namespace tvx::media
