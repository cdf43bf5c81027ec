// The recording error manager of the front-end tests.
#include "support/plugin/RecordingErrorManager.h"

#include <algorithm>
#include <cstring>

namespace tvxtest {

namespace {

// Stands in for the plug-in's error manager and turns each call into an entry in calls, so tests
// can check what was reported and in which order. The constructor swaps itself into the
// process-wide TvxErrorManager and the destructor puts the former manager back, so nested
// instances must end in reverse order. Descriptions and exceptions are rendered to text at the
// time of the call, while the identity is kept only as an address.
std::string text_of(const TarvexErr& d) {
    char buffer[512];
    std::memset(buffer, 0x55, sizeof buffer);
    d.Describe(buffer, sizeof buffer);
    return buffer;
}

// Describe has to write a terminator within 512 bytes: the 0x55 fill leaves no zero byte behind
// that could end the string by chance.
std::string text_of(const TarvexException& e) {
    char buffer[512];
    std::memset(buffer, 0x55, sizeof buffer);
    e.Describe(buffer, sizeof buffer);
    return buffer;
}

}  // namespace

RecordingErrorManager::RecordingErrorManager() : previous_(TvxErrorManager) { TvxErrorManager = this; }

RecordingErrorManager::~RecordingErrorManager() { TvxErrorManager = previous_; }

void RecordingErrorManager::GetErrorString(char* buffer, unsigned size, const TarvexError& identity,
                                           const TarvexErr& description) {
    calls.push_back({"GetErrorString", &identity, text_of(description)});
    // A zero size leaves no room even for the terminator, and size - 1 would wrap to a huge
    // unsigned count.
    if (size == 0) return;
    const std::string text = error_string_prefix + text_of(description);
    // Cuts the text to leave one byte for the terminator: with size 8, "error: disk" (11
    // characters) is copied as the 7 characters "error: ".
    const size_t n = std::min<size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void RecordingErrorManager::PresentWarningDialog(const TarvexError& identity, const TarvexErr& description) {
    calls.push_back({"PresentWarningDialog", &identity, text_of(description)});
}

void RecordingErrorManager::PresentWarningDialog(const char* text) {
    // A null text is logged as an empty string, since a std::string can't be built from null.
    calls.push_back({"PresentWarningDialog", nullptr, text ? text : ""});
}

void RecordingErrorManager::PresentCancelableWarningDialog(const TarvexError& identity, const TarvexErr& description) {
    calls.push_back({"PresentCancelableWarningDialog", &identity, text_of(description)});
}

void RecordingErrorManager::PresentErrorDialog(const TarvexError& identity, const TarvexErr& description) {
    calls.push_back({"PresentErrorDialog", &identity, text_of(description)});
}

void RecordingErrorManager::PresentErrorDialog(const TarvexException& e) {
    // Describe asks this manager for the text; that GetErrorString call is recorded first.
    std::string text = text_of(e);
    // The suffix tells this overload apart from the other two, which both log plain
    // "PresentErrorDialog".
    calls.push_back({"PresentErrorDialog(exception)", nullptr, std::move(text)});
}

void RecordingErrorManager::PresentErrorDialog(const char* text) {
    calls.push_back({"PresentErrorDialog", nullptr, text ? text : ""});
}

int RecordingErrorManager::PresentMinorVersionErrorDialog(const TarvexError& identity) {
    calls.push_back({"PresentMinorVersionErrorDialog", &identity, ""});
    return minor_answer;
}

int RecordingErrorManager::PresentMajorVersionErrorDialog(const TarvexError& identity) {
    calls.push_back({"PresentMajorVersionErrorDialog", &identity, ""});
    return major_answer;
}

}  // namespace tvxtest
