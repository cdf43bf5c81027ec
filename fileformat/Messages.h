// How the engine's libraries tell the user something without printing it themselves: a line
// handed to the message sink that the program installs (the plug-in routes it through its error
// manager).
#pragma once

namespace tvx {

// Takes one line of text, its newline included. Called from any thread; it must not call back
// into the engine.
using MessageSink = void (*)(const char* line);

// Installs `sink`; null restores the default, which writes the line to standard output. Answers
// the sink installed before (null for the default).
MessageSink set_message_sink(MessageSink sink);

// Hands `line` to the installed sink.
void say_line(const char* line);

}  // namespace tvx
