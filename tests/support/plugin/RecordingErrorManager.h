// Test-only error manager: logs every call with its identity and description text, answers
// chosen values from the two version dialogs, and installs itself as the plug-in's manager for
// its lifetime.
#pragma once

#include "plugin/browser/ErrorManager.h"

#include <string>
#include <vector>

namespace tvxtest {

class RecordingErrorManager : public TarvexErrorManager {
public:
    struct Call {
        std::string operation;                   // the manager operation's name
        const TarvexError* identity = nullptr;   // null where the call carries none
        std::string text;                        // the description's or exception's text, or the plain text
    };

    RecordingErrorManager();
    ~RecordingErrorManager() override;

    std::vector<Call> calls;
    int minor_answer = 1;
    int major_answer = 0;
    // What GetErrorString writes: this text followed by the description's own text.
    std::string error_string_prefix = "error: ";

    void GetErrorString(char* buffer, unsigned size, const TarvexError& identity,
                        const TarvexErr& description) override;
    void PresentWarningDialog(const TarvexError& identity, const TarvexErr& description) override;
    void PresentWarningDialog(const char* text) override;
    void PresentCancelableWarningDialog(const TarvexError& identity, const TarvexErr& description) override;
    void PresentErrorDialog(const TarvexError& identity, const TarvexErr& description) override;
    void PresentErrorDialog(const TarvexException& e) override;
    void PresentErrorDialog(const char* text) override;
    int PresentMinorVersionErrorDialog(const TarvexError& identity) override;
    int PresentMajorVersionErrorDialog(const TarvexError& identity) override;

private:
    TarvexErrorManager* previous_;
};

}  // namespace tvxtest
