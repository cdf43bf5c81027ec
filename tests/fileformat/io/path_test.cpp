// The file-name part of a path, after the last slash or backslash.
#include "fileformat/io/Path.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(GetFileName, AnswersThePartAfterTheLastSeparator) {
    struct Case { const char* path; size_t offset; } cases[] = {
        {"dir/sub\\sound.wav", 8},   // backslash after a slash
        {"c:\\dir/Main.class", 7},   // slash after a backslash
        {"plain.txt", 0},
        {"dir/", 4},                 // ends in a separator: the empty name
        {"", 0},
        {"/", 1},
        {"..", 0},                   // kept as it is; callers naming files must reject it
        {"a/.", 2},
        {"\\\\server\\share\\x", 15},
    };
    for (const auto& c : cases) {
        const char* name = GetFileName(c.path);
        EXPECT_EQ(name, c.path + c.offset) << c.path;  // a pointer into the given string
    }
    EXPECT_STREQ(GetFileName("dir/sub\\sound.wav"), "sound.wav");
    EXPECT_EQ(GetFileName(nullptr), nullptr);
}
