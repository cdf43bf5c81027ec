// The file-name part of a path.
#pragma once

// A pointer into path just after its last '/' or '\\'; the whole string when it has neither.
// The answer may be "", "." or "..": callers that name files from stored names must reject those.
// Null for a null path.
const char* GetFileName(const char* path);
