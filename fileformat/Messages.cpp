// The message sink and its default.
#include "fileformat/Messages.h"

#include <atomic>
#include <cstdio>

namespace tvx {

namespace {

// One write and a flush per line, so that lines said from two threads never interleave.
void to_stdout(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

std::atomic<MessageSink> g_sink{nullptr};

}  // namespace

MessageSink set_message_sink(MessageSink sink) { return g_sink.exchange(sink); }

void say_line(const char* line) {
    if (!line) return;
    const MessageSink sink = g_sink.load();
    (sink ? sink : to_stdout)(line);
}

}  // namespace tvx
