// Memory files: byte buffers behind small integer handles, so that code written against file
// descriptors (the inflater's input and output) can read and write memory instead.
#pragma once

#include <cstdint>

class SWstream;

// Modes of OpenMemoryFile.
constexpr unsigned char kMemoryFileRead = 0;
constexpr unsigned char kMemoryFileWrite = 255;
// The answer of OpenMemoryFile for any other mode (the C library's EINVAL).
constexpr int kMemoryFileBadMode = 22;

// Mode 0: a read file over the size bytes at data. Mode 255: a write file whose sink is a new
// SWstream of 8192-byte blocks. Answers the handle: 4 when no memory file is open, otherwise the
// lowest handle from 5 up that is free, so that two open files never share a handle.
int OpenMemoryFile(const unsigned char* data, unsigned char mode, uint32_t size);
// Copies up to n bytes of a read file and answers the count (0 at its end). A handle that is not
// open, or a write file: errno 9, answer -1.
int ReadMemoryFile(int handle, void* dest, unsigned int n);
// Appends n bytes to a write file's sink and answers n. A handle that is not open, or a read
// file: errno 9, answer -1.
int WriteMemoryFile(int handle, const void* src, unsigned int n);
// Stores the file's size and answers 0; a handle that is not open: errno 9, answer -1.
int GetMemoryFileSize(int handle, uint32_t* size);
// The sink of a write file (null otherwise). Closing does not free it: the caller takes it.
SWstream* RetrieveMemoryFile(int handle);
// Forgets the file and answers 0; a handle that is not open: errno 9, answer -1.
int CloseMemoryFile(int handle);
