// The Java machine's engine list and the machine choice of the library start.
#include "plugin/java/engine/JavaMachine.h"

#include "plugin/browser/ErrorManager.h"
#include "plugin/java/engine/JavaEngine.h"

#include <cstring>
#include <new>

CJavaMachine* JavaMachine = nullptr;

CJavaEngine* CJavaMachine::CreateEngine(TvxPBrowser* player) {
    if (!loaded_) loaded_ = LoadMachine();
    if (!loaded_) return nullptr;
    CJavaEngine* engine = DoCreateEngine(player);
    if (engine) engines_.add(engine);
    return engine;
}

void CJavaMachine::DestroyEngine(CJavaEngine* engine) {
    if (!engine) return;
    // Only an engine of this list: removing a stranger would destroy what another list owns.
    bool listed = false;
    for (SWlistnode* n = engines_.getfirst(); n && !listed; n = n->next) listed = n == engine;
    if (!listed) return;
    try {
        engine->ShutdownJavaEngine(true);
    } catch (...) {
        engines_.remove(engine);
        throw;
    }
    engines_.remove(engine);
}

TvxPDummyJavaMachine::TvxPDummyJavaMachine(const char* reason) {
    if (reason) {
        const size_t n = strnlen(reason, sizeof reason_ - 1);
        std::memcpy(reason_, reason, n);
        reason_[n] = '\0';
    }
}

CJavaEngine* TvxPDummyJavaMachine::DoCreateEngine(TvxPBrowser* player) {
    return new TvxPDummyJavaEngine(this, player, reason_);
}

CJavaMachine* InstallJavaMachine(JRIEnv* env, JavaMachineMaker make_runtime_machine) {
    if (JavaMachine) return nullptr;
    try {
        if (!env || !make_runtime_machine) {
            JavaMachine = new TvxPDummyJavaMachine();
            return nullptr;
        }
        std::unique_ptr<CJavaMachine> machine;
        try {
            machine = make_runtime_machine(env);
        } catch (const TarvexException& e) {
            auto dummy = std::make_unique<TvxPDummyJavaMachine>();
            e.Describe(dummy->GetReasonBuffer(), tvx::plugin::kJavaReasonSize);
            // A description that wrote no terminator must not run past the buffer.
            dummy->GetReasonBuffer()[tvx::plugin::kJavaReasonSize - 1] = '\0';
            JavaMachine = dummy.release();
            return nullptr;
        }
        JavaMachine = machine.release();
        return JavaMachine;
    } catch (...) {
        // The library start answers no class; the players then run without an engine.
        return nullptr;
    }
}
