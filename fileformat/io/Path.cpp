// The file-name part of a path, for both separators that stored names use.
#include "fileformat/io/Path.h"

const char* GetFileName(const char* path) {
    if (!path) return nullptr;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}
