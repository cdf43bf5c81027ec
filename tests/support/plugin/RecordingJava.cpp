// The recording Java engine and machine of the front-end tests.
#include "support/plugin/RecordingJava.h"

#include "plugin/browser/ErrorManager.h"

#include <new>
#include <stdexcept>

namespace tvxtest {

namespace {

// Provides the Java engine and machine that tests install in place of a real one. Each engine hook
// first appends a line to log and then calls throw_as with its own setting, so even a hook that
// throws leaves its trace. The machine makes such engines on request and lists them in creation
// order.
std::string or_dash(const char* text) { return text ? text : "-"; }

}  // namespace

void throw_as(Throw what) {
    switch (what) {
    case Throw::kTarvex:
        throw TarvexErrException<TarvexErrUnspecified>(TvxErr_GenericJava);
    case Throw::kStd:
        throw std::runtime_error("hook failed");
    case Throw::kBadAlloc:
        throw std::bad_alloc();
    // Returns normally, so the calling hook goes on to its answer.
    case Throw::kNothing:
        break;
    }
}

bool RecordingJavaEngine::DoJavaStartup(const char* startclass) {
    log.push_back("start " + or_dash(startclass));
    throw_as(startup_throws);
    // Reached only when startup_throws is kNothing; a throwing startup gives no answer at all.
    return startup_answer;
}

void RecordingJavaEngine::DoJavaEvent(const char* javaclass, const char* method, const char* text) {
    log.push_back("event " + or_dash(javaclass) + "|" + or_dash(method) + "|" + or_dash(text));
    throw_as(event_throws);
}

void RecordingJavaEngine::DoJavaScript(const char* text) {
    log.push_back("script " + or_dash(text));
    throw_as(script_throws);
}

void RecordingJavaEngine::DoJavaDestroy() {
    log.push_back("destroy");
    throw_as(destroy_throws);
}

CJavaEngine* RecordingJavaMachine::DoCreateEngine(TvxPBrowser* player) {
    auto* engine = new RecordingJavaEngine(player);
    // The list holds a second plain pointer and does not keep the engine alive.
    engines.push_back(engine);
    return engine;
}

}  // namespace tvxtest
