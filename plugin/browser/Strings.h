// The front end's owned-string helpers, the checked number conversions behind the embed
// parameters, and a bounded formatter.
//
// Owned texts are arrays from new[]: free them with delete[].
#pragma once

#include <cstdint>

// Frees dst's text and stores a copy of src (null when src is null). dst may be src itself.
void mstrcopy(char*& dst, const char* src);
// As mstrcopy with a buffer of n + 1 bytes: at most n characters of src, the rest zero, and a
// terminator at position n. Never reads src beyond its terminator.
void mstrncopy(char*& dst, const char* src, unsigned n);
// A new copy of src (null when src is null).
char* strnew(const char* src);
// Stores a new copy of src in dst, then frees dst's old text. src may be dst's own text.
void ReplaceString(const char* src, char*& dst);
// Copies at most size - 1 characters of src, upper-cased by the C library's table, and
// terminates; size 0 writes nothing. Answers dst.
char* StrNCpyToUpper(char* dst, const char* src, unsigned size);

// Each conversion reads the leading number of the text as the C library does in the C locale
// (a text without one converts to 0 and succeeds) and answers false, leaving the output
// untouched, when the number is out of range. The unsigned forms take 32-bit magnitudes and
// negate a leading "-" modulo 2^32; DecStrToLong keeps the signed 32-bit range; DecStrToDouble
// rounds through single precision, and the floating forms refuse NaN and infinite results.
bool HexStrToULong(const char* text, uint32_t& out);
bool DecStrToULong(const char* text, uint32_t& out);
bool DecStrToLong(const char* text, int32_t& out);
bool DecStrToFloat(const char* text, float& out);
bool DecStrToDouble(const char* text, double& out);

// snprintf into the caller's buffer: at most size - 1 characters and a terminator at size - 1 at
// the latest; size 0 writes nothing.
void my_snprintf(char* buffer, unsigned size, const char* format, ...) __attribute__((format(printf, 3, 4)));
