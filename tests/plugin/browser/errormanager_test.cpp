// The error manager: what each handler presents, the Unix manager's two warnings and its silence,
// and descriptions that never hand out uninitialised bytes.
#include "plugin/browser/ErrorManager.h"
#include "support/OutputCapture.h"
#include "support/plugin/RecordingErrorManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using tvxtest::OutputCapture;
using tvxtest::RecordingErrorManager;
using Exception = TarvexErrException<TarvexErrUnspecified>;

// These identities are told apart by address, so the array holds pointers. A new identity is
// checked only once it is added here by hand.
const TarvexError* const kIdentities[] = {
    &TvxErr_Generic,           &TvxErr_GenericJava,        &TvxErr_GenericJavaException,
    &TvxErr_OurJavaClassMissing, &TvxErr_NSJavaOff,        &TvxErr_ZoReadError,
    &TvxErr_ZoVersionMinor,    &TvxErr_ZoVersionMajor,     &TvxErr_ZoVersionUnknown,
    &TvxErr_FatallyOutOfMemory, &TvxErr_RunningOutOfMemoryWarning,
};

TEST(ErrorIdentities, AreElevenDistinctObjects) {
    // Starting j at i + 1 compares each pair once and never an object with itself: 11 entries give
    // 55 comparisons.
    for (size_t i = 0; i < std::size(kIdentities); ++i)
        for (size_t j = i + 1; j < std::size(kIdentities); ++j) EXPECT_NE(kIdentities[i], kIdentities[j]) << i << "," << j;
}

// Each handler, what it is handed, and the one dialog call it must make.
struct HandlerCase {
    const char* name;
    std::function<void(TarvexErrorManager&)> call;
    const TarvexError* identity;  // of the dialog call; null for the exception form
    const char* operation;
    const char* text;
};

const Exception kReadError(TvxErr_ZoReadError);

// A null identity selects the exception form in the test body. Its "error: " is only the recording
// manager's prefix, as the description behind it is empty.
const HandlerCase kHandlers[] = {
    {"FatalBadAlloc", [](TarvexErrorManager& m) { m.HandleFatalBadAlloc(); }, &TvxErr_FatallyOutOfMemory,
     "PresentErrorDialog", ""},
    {"FatalStdException",
     [](TarvexErrorManager& m) {
         std::runtime_error e("disk on fire");
         m.HandleFatalStdException(e);
     },
     &TvxErr_Generic, "PresentErrorDialog", "disk on fire"},
    {"FatalOtherException", [](TarvexErrorManager& m) { m.HandleFatalOtherException(); }, &TvxErr_Generic,
     "PresentErrorDialog", ""},
    {"NonFatalBadAlloc", [](TarvexErrorManager& m) { m.HandleNonFatalBadAlloc(); },
     &TvxErr_RunningOutOfMemoryWarning, "PresentErrorDialog", ""},
    {"FatalTarvexException",
     [](TarvexErrorManager& m) {
         Exception e(TvxErr_ZoReadError);
         m.HandleFatalTarvexException(e);
     },
     nullptr, "PresentErrorDialog(exception)", "error: "},
    {"NonFatalTarvexException",
     [](TarvexErrorManager& m) {
         Exception e(TvxErr_ZoReadError);
         m.HandleNonFatalTarvexException(e);
     },
     nullptr, "PresentErrorDialog(exception)", "error: "},
};

class Handlers : public ::testing::TestWithParam<HandlerCase> {};

TEST_P(Handlers, PresentOneErrorDialog) {
    const HandlerCase& c = GetParam();
    // Constructing the manager also installs it as TvxErrorManager, so an exception that asks the
    // global manager for its text is recorded in the same list as the dialog call.
    RecordingErrorManager manager;
    c.call(manager);
    // This has to be an ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(manager.calls.empty());
    // The dialog is looked up from the end, since the exception form records a GetErrorString call
    // before it.
    const auto& last = manager.calls.back();
    EXPECT_EQ(last.operation, c.operation);
    EXPECT_EQ(last.identity, c.identity);
    EXPECT_EQ(last.text, c.text);
    if (!c.identity) {
        // The exception's text came from the manager, asked with the exception's identity.
        ASSERT_EQ(manager.calls.size(), 2u);
        EXPECT_EQ(manager.calls[0].operation, "GetErrorString");
        EXPECT_EQ(manager.calls[0].identity, &TvxErr_ZoReadError);
    } else {
        // With an identity, the dialog call stands alone: the manager is not asked for any text.
        EXPECT_EQ(manager.calls.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(ErrorManager, Handlers, ::testing::ValuesIn(kHandlers),
                         [](const auto& info) { return std::string(info.param.name); });

const char kMinorWarning[] =
    "Tarvex warning: Object version is newer than viewer version. You may experience troubles.\n";
const char kMajorWarning[] =
    "Tarvex warning: Object version is newer than viewer version. Please check for a new viewer at "
    "http://www.tarvex.example.\n";

TEST(UnixErrorManager, VersionWarningsPrintTheirTextWhateverTheIdentity) {
    TarvexErrorManagerUnix manager;
    for (const TarvexError* identity : {&TvxErr_ZoVersionMinor, &TvxErr_ZoVersionMajor, &TvxErr_ZoVersionUnknown}) {
        // A new capture is made for each identity. Within a round, the second comparison holds
        // only because take() hands over just what was printed since the previous take().
        OutputCapture out(OutputCapture::kStdout);
        EXPECT_EQ(manager.PresentMinorVersionErrorDialog(*identity), 1);
        EXPECT_EQ(out.take(), kMinorWarning);
        EXPECT_EQ(manager.PresentMajorVersionErrorDialog(*identity), 0);
        EXPECT_EQ(out.take(), kMajorWarning);
    }
}

TEST(UnixErrorManager, EveryOtherDialogAndHandlerLeavesNoTrace) {
    TarvexErrorManagerUnix manager;
    // Both captures must be in place before the first call below, or output from the earlier calls
    // would go unnoticed.
    OutputCapture out(OutputCapture::kStdout);
    OutputCapture err(OutputCapture::kStderr);
    const TarvexErrUnspecified none;
    manager.PresentWarningDialog(TvxErr_GenericJava, none);
    manager.PresentWarningDialog("Java is off");
    manager.PresentCancelableWarningDialog(TvxErr_Generic, none);
    manager.PresentErrorDialog(TvxErr_ZoReadError, none);
    manager.PresentErrorDialog(kReadError);
    manager.PresentErrorDialog("plain");
    manager.HandleFatalBadAlloc();
    manager.HandleFatalOtherException();
    manager.HandleNonFatalBadAlloc();
    std::logic_error e("boom");
    manager.HandleFatalStdException(e);
    EXPECT_EQ(out.take(), "");
    EXPECT_EQ(err.take(), "");
}

// A buffer of marker bytes, so that an untouched byte is told from a written one.
struct Marked {
    // The marker fill holds no terminator, so any '\0' found later was written by the code under
    // test.
    char bytes[16];
    Marked() { std::memset(bytes, '#', sizeof bytes); }
};

TEST(UnixErrorManager, ExceptionTextIsEmptyNeverUninitialised) {
    TarvexErrorManagerUnix manager;
    TarvexErrorManager* previous = TvxErrorManager;
    // Describe gets an exception's text through the global pointer, so the local manager has to be
    // installed there. It must be taken out again before it goes out of scope. The checks in
    // between are EXPECTs, which do not return early, so the restoring line is always reached.
    TvxErrorManager = &manager;
    Marked m;
    kReadError.Describe(m.bytes, sizeof m.bytes);
    EXPECT_EQ(m.bytes[0], '\0');
    Marked untouched;
    // With size 0 there is no room even for a terminator, so the first byte must keep its marker.
    kReadError.Describe(untouched.bytes, 0);
    EXPECT_EQ(untouched.bytes[0], '#');
    TvxErrorManager = previous;
}

TEST(ErrorDescriptions, ExceptionWithoutAManagerDescribesAnEmptyText) {
    TarvexErrorManager* previous = TvxErrorManager;
    // Without a manager there is nobody to ask for the text, yet the buffer must still end up as a
    // valid empty string.
    TvxErrorManager = nullptr;
    Marked m;
    kReadError.Describe(m.bytes, sizeof m.bytes);
    EXPECT_EQ(m.bytes[0], '\0');
    TvxErrorManager = previous;
}

TEST(ErrorDescriptions, UnspecifiedIsEmptyAndSizeZeroWritesNothing) {
    Marked m;
    TarvexErrorManager::dummyError.Describe(m.bytes, 0);
    EXPECT_EQ(m.bytes[0], '#');
    TarvexErrorManager::dummyError.Describe(m.bytes, 5);
    EXPECT_EQ(m.bytes[0], '\0');
    // Only the terminator is written: the remaining four bytes of the stated size are not filled.
    EXPECT_EQ(m.bytes[1], '#');
}

// "disk on fire" is 12 characters: a text cut to size - 1 characters and terminated there.
struct StdCase {
    unsigned size;
    const char* expected;  // null: the buffer stays untouched
};

class StdExceptionDescribe : public ::testing::TestWithParam<StdCase> {};

// Size 5 leaves room for four characters, so "disk" is followed by '\0' at index 4 and index 5
// keeps its marker. Size 12 loses the final "e", and 13 is the first size that holds the whole
// text.
TEST_P(StdExceptionDescribe, CutsToTheBufferAndTerminates) {
    const std::runtime_error e("disk on fire");
    const TarvexErrStdException d(e);
    Marked m;
    d.Describe(m.bytes, GetParam().size);
    // Size 0 has to return here, because size - 1 below is unsigned and would wrap round to a huge
    // index.
    if (!GetParam().expected) {
        EXPECT_EQ(m.bytes[0], '#');
        return;
    }
    EXPECT_STREQ(m.bytes, GetParam().expected);
    // For size 16 this checks more than the terminator: the text ends at index 12, so a '\0' at
    // index 15 means the unused tail was overwritten too.
    EXPECT_EQ(m.bytes[GetParam().size - 1], '\0');
    // At size 16 there is no byte after the stated size to look at, as bytes[16] lies outside the
    // array.
    if (GetParam().size < sizeof m.bytes) {
        EXPECT_EQ(m.bytes[GetParam().size], '#');
    }
}

INSTANTIATE_TEST_SUITE_P(ErrorDescriptions, StdExceptionDescribe,
                         ::testing::Values(StdCase{0, nullptr}, StdCase{1, ""}, StdCase{5, "disk"},
                                           StdCase{12, "disk on fir"}, StdCase{13, "disk on fire"},
                                           StdCase{16, "disk on fire"}),
                         [](const auto& info) { return "Size" + std::to_string(info.param.size); });

TEST(RecordingErrorManager, InstallsItselfAndRestoresThePrevious) {
    TarvexErrorManager* before = TvxErrorManager;
    {
        RecordingErrorManager outer;
        EXPECT_EQ(TvxErrorManager, &outer);
        {
            RecordingErrorManager inner;
            EXPECT_EQ(TvxErrorManager, &inner);
        }
        // The inner manager puts back the one it found, not null. This works because nested scopes
        // end in reverse order of construction.
        EXPECT_EQ(TvxErrorManager, &outer);
    }
    EXPECT_EQ(TvxErrorManager, before);
}

}  // namespace
