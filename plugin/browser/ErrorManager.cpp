// The error identities, the descriptions, the base manager's handlers and the Unix manager.
#include "plugin/browser/ErrorManager.h"

#include "plugin/browser/Maker.h"

#include <cstdio>
#include <cstring>
#include <string>

// Carries a failure from an entry point's catch clause to the user. The base manager's handlers
// turn each kind of exception into an identity and a description, or pass the program's own
// exception on whole, and call a virtual PresentErrorDialog that the derived manager supplies.
// Engine notices take a separate path through the global manager pointer, which starts null, and
// by default end at print_warning.
const TarvexError TvxErr_Generic;
const TarvexError TvxErr_GenericJava;
const TarvexError TvxErr_GenericJavaException;
const TarvexError TvxErr_OurJavaClassMissing;
const TarvexError TvxErr_NSJavaOff;
const TarvexError TvxErr_ZoReadError;
const TarvexError TvxErr_ZoVersionMinor;
const TarvexError TvxErr_ZoVersionMajor;
const TarvexError TvxErr_ZoVersionUnknown;
const TarvexError TvxErr_FatallyOutOfMemory;
const TarvexError TvxErr_RunningOutOfMemoryWarning;

TarvexErrorManager* TvxErrorManager = nullptr;

namespace {

// One write and a flush per warning, so that lines printed from two threads never interleave.
void print_warning(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

}  // namespace

void PresentEngineNotice(const char* line) {
    if (TvxErrorManager)
        TvxErrorManager->PresentNotice(line);
    else
        print_warning(line);
}

const TarvexErrUnspecified TarvexErrorManager::dummyError;

void TarvexErrUnspecified::Describe(char* buffer, unsigned size) const {
    if (size > 0) buffer[0] = '\0';
}

void TarvexErrStdException::Describe(char* buffer, unsigned size) const {
    if (size == 0) return;
    const char* text = text_ ? text_ : "";
    // One byte is held back for the terminator: with size 4 and "abcdef", n is 3 and the buffer
    // ends as "abc" and a zero. The bounded scan never reads past what can be copied.
    const size_t n = strnlen(text, size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    buffer[size - 1] = '\0';
}

void TarvexErrorManager::PresentNotice(const char* line) { print_warning(line); }

// Both arguments are static objects, so the report itself allocates nothing here while memory is
// short.
void TarvexErrorManager::HandleFatalBadAlloc() { PresentErrorDialog(TvxErr_FatallyOutOfMemory, dummyError); }

void TarvexErrorManager::HandleFatalTarvexException(TarvexException& e) { PresentErrorDialog(e); }

void TarvexErrorManager::HandleFatalStdException(std::exception& e) {
    // Borrows the text of e, which must stay alive until the dialog call returns.
    const TarvexErrStdException description(e);
    PresentErrorDialog(TvxErr_Generic, description);
}

void TarvexErrorManager::HandleFatalOtherException() { PresentErrorDialog(TvxErr_Generic, dummyError); }

void TarvexErrorManager::HandleNonFatalBadAlloc() {
    PresentErrorDialog(TvxErr_RunningOutOfMemoryWarning, dummyError);
}

void TarvexErrorManager::HandleNonFatalTarvexException(TarvexException& e) { PresentErrorDialog(e); }

void TarvexErrorManagerUnix::GetErrorString(char* buffer, unsigned size, const TarvexError&, const TarvexErr&) {
    if (size > 0) buffer[0] = '\0';
}

int TarvexErrorManagerUnix::PresentMinorVersionErrorDialog(const TarvexError&) {
    print_warning("Tarvex warning: Object version is newer than viewer version. You may experience troubles.\n");
    return 1;
}

int TarvexErrorManagerUnix::PresentMajorVersionErrorDialog(const TarvexError&) {
    // Built on the first call only and kept, so the pointer printed below stays valid.
    static const std::string text =
        std::string("Tarvex warning: Object version is newer than viewer version. Please check for a new viewer at ") +
        tvx::plugin::kMakerWebAddress + ".\n";
    print_warning(text.c_str());
    return 0;
}
