// The process-wide Java machine: it makes and destroys the players' engines, and the choice made
// at library start between the runtime machine and the dummy one.
#pragma once

#include "fileformat/List.h"
#include "plugin/Limits.h"

#include <memory>

class CJavaEngine;
class TvxPBrowser;
struct JRIEnv;

class CJavaMachine {
public:
    CJavaMachine() = default;
    CJavaMachine(const CJavaMachine&) = delete;
    CJavaMachine& operator=(const CJavaMachine&) = delete;
    // Destroys every engine still listed.
    virtual ~CJavaMachine() = default;

    // Loads the machine on first use; null when it cannot be loaded or makes no engine. The
    // machine keeps the engine in its list.
    CJavaEngine* CreateEngine(TvxPBrowser* player);
    // Shuts the engine down for good, then destroys it; nothing for an engine not made here.
    void DestroyEngine(CJavaEngine* engine);

    bool IsLoaded() const { return loaded_; }
    int32_t GetEngineCount() const { return engines_.getnumelements(); }

protected:
    virtual bool LoadMachine() = 0;
    virtual CJavaEngine* DoCreateEngine(TvxPBrowser* player) = 0;

private:
    bool loaded_ = false;
    SWlist engines_;
};

// The machine of a browser without a usable Java: its engines carry the reason.
class TvxPDummyJavaMachine : public CJavaMachine {
public:
    // The reason is cut to fit its buffer; null gives an empty reason.
    explicit TvxPDummyJavaMachine(const char* reason = nullptr);

    const char* GetReason() const { return reason_; }
    // The buffer a failure's description is written into.
    char* GetReasonBuffer() { return reason_; }

protected:
    bool LoadMachine() override { return true; }
    CJavaEngine* DoCreateEngine(TvxPBrowser* player) override;

private:
    char reason_[tvx::plugin::kJavaReasonSize] = {};
};

// The single machine, or none before the library start and after its shut-down.
extern CJavaMachine* JavaMachine;

// Makes the runtime machine over the browser's Java environment; throws a TarvexException when
// Java cannot be bound.
using JavaMachineMaker = std::unique_ptr<CJavaMachine> (*)(JRIEnv* env);

// The machine choice of the library start. No Java environment: a dummy machine with an empty
// reason. A machine that exists already is kept (a later call makes none). Otherwise the runtime
// machine, or, when no runtime is built in (no maker), a dummy machine with an empty reason;
// a TarvexException from the maker gives a dummy machine whose reason is the exception's
// description, any other failure no machine. Answers the runtime machine made now, whose peer
// class the library start hands to the browser; null in every other case.
CJavaMachine* InstallJavaMachine(JRIEnv* env, JavaMachineMaker make_runtime_machine);
