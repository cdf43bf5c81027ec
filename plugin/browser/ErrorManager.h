// How the front end names, describes, throws and reports a failure: error identities, descriptions,
// the exception template and the one error manager that decides what the user learns of it.
#pragma once

#include <exception>

// An error identity is an object of this empty type; identities are compared by address, so
// each is defined exactly once (ErrorManager.cpp).
struct TarvexError {};

extern const TarvexError TvxErr_Generic;
extern const TarvexError TvxErr_GenericJava;
extern const TarvexError TvxErr_GenericJavaException;
extern const TarvexError TvxErr_OurJavaClassMissing;
extern const TarvexError TvxErr_NSJavaOff;
extern const TarvexError TvxErr_ZoReadError;
extern const TarvexError TvxErr_ZoVersionMinor;
extern const TarvexError TvxErr_ZoVersionMajor;
extern const TarvexError TvxErr_ZoVersionUnknown;
extern const TarvexError TvxErr_FatallyOutOfMemory;
extern const TarvexError TvxErr_RunningOutOfMemoryWarning;

// A description of a failure. Describe writes a terminated text into buffer[0, size); with size 0
// it writes nothing.
class TarvexErr {
public:
    virtual ~TarvexErr() = default;
    virtual void Describe(char* buffer, unsigned size) const = 0;
};

// No description: an empty text.
class TarvexErrUnspecified : public TarvexErr {
public:
    void Describe(char* buffer, unsigned size) const override;
};

// The text of a caught standard exception. It keeps the exception's what() pointer without a
// copy, so it is valid only inside the catch clause that made it; nothing may keep it longer.
class TarvexErrStdException : public TarvexErr {
public:
    explicit TarvexErrStdException(const std::exception& e) : text_(e.what()) {}
    // Copies at most size bytes and always terminates at the buffer's last byte.
    void Describe(char* buffer, unsigned size) const override;

private:
    const char* text_;
};

// The base of the program's own exceptions.
class TarvexException {
public:
    virtual ~TarvexException() = default;
    virtual void Describe(char* buffer, unsigned size) const = 0;
};

class TarvexErrorManager {
public:
    virtual ~TarvexErrorManager() = default;

    virtual void GetErrorString(char* buffer, unsigned size, const TarvexError& identity,
                                const TarvexErr& description) = 0;
    virtual void PresentWarningDialog(const TarvexError& identity, const TarvexErr& description) = 0;
    virtual void PresentWarningDialog(const char* text) = 0;
    virtual void PresentCancelableWarningDialog(const TarvexError& identity, const TarvexErr& description) = 0;
    virtual void PresentErrorDialog(const TarvexError& identity, const TarvexErr& description) = 0;
    virtual void PresentErrorDialog(const TarvexException& e) = 0;
    virtual void PresentErrorDialog(const char* text) = 0;
    // 1: load the world anyway; 2: fetch the upgrade; anything else: abort the load.
    virtual int PresentMinorVersionErrorDialog(const TarvexError& identity) = 0;
    virtual int PresentMajorVersionErrorDialog(const TarvexError& identity) = 0;

    // A line the engine says to the user (a world's budget refusal, say), its newline included.
    // The base writes it to standard output; a manager may be called from any thread.
    virtual void PresentNotice(const char* line);

    // The handlers the entry points call from their catch clauses.
    virtual void HandleFatalBadAlloc();
    virtual void HandleFatalTarvexException(TarvexException& e);
    virtual void HandleFatalStdException(std::exception& e);
    virtual void HandleFatalOtherException();
    virtual void HandleNonFatalBadAlloc();
    virtual void HandleNonFatalTarvexException(TarvexException& e);

    // Passed wherever a failure has no description.
    static const TarvexErrUnspecified dummyError;
};

// The Unix manager shows nothing but the two newer-version warnings, on standard output. It keeps
// no state, so the Java threads may use it without a lock.
class TarvexErrorManagerUnix : public TarvexErrorManager {
public:
    // Writes an empty text (when size is above 0), so that an exception's Describe never yields
    // uninitialised bytes.
    void GetErrorString(char* buffer, unsigned size, const TarvexError& identity,
                        const TarvexErr& description) override;
    void PresentWarningDialog(const TarvexError&, const TarvexErr&) override {}
    void PresentWarningDialog(const char*) override {}
    void PresentCancelableWarningDialog(const TarvexError&, const TarvexErr&) override {}
    void PresentErrorDialog(const TarvexError&, const TarvexErr&) override {}
    void PresentErrorDialog(const TarvexException&) override {}
    void PresentErrorDialog(const char*) override {}
    // Both warnings print their text whatever identity they get: a stream that is not a world
    // file gets the newer-major-version text.
    int PresentMinorVersionErrorDialog(const TarvexError& identity) override;  // answers 1
    int PresentMajorVersionErrorDialog(const TarvexError& identity) override;  // answers 0
};

// The one error manager of the plug-in; the plug-in library creates and deletes it.
extern TarvexErrorManager* TvxErrorManager;

// The engine's message sink while the plug-in is loaded (fileformat/Messages.h): the line goes to
// the error manager, or to standard output when there is none.
void PresentEngineNotice(const char* line);

// The program's exception: an identity and a description of type D held by value. Its text is
// the error manager's (an empty text when there is no manager).
template <class D>
class TarvexErrException : public TarvexException {
public:
    TarvexErrException(const TarvexError& identity, const D& description = D())
        : identity_(identity), description_(description) {}

    void Describe(char* buffer, unsigned size) const override {
        if (TvxErrorManager)
            TvxErrorManager->GetErrorString(buffer, size, identity_, description_);
        else if (size > 0)
            buffer[0] = '\0';
    }

    const TarvexError& identity() const { return identity_; }
    const D& description() const { return description_; }

private:
    const TarvexError& identity_;
    D description_;
};
