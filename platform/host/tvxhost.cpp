// tvxhost: shows a world through the viewer plug-in, as a browser would for an embed tag, on the
// user's display or headless on a private X server.
#include <unistd.h>

#include <cstdio>

#include "platform/host/HostBrowser.h"
#include "platform/host/HostOptions.h"

int main(int argc, char** argv) {
    tvx::host::HostOptions options;
    const tvx::host::ParseResult parsed = tvx::host::parse_command_line(argc, argv, options);
    if (parsed.help) {
        std::fputs(tvx::host::usage_text(), stdout);
        return tvx::host::kExitSuccess;
    }
    if (!parsed.ok) {
        std::fprintf(stderr, "tvxhost: %s\n", parsed.error.c_str());
        std::fputs("try tvxhost --help\n", stderr);
        return tvx::host::kExitUsage;
    }
    tvx::host::HostLog log;
    if (!options.log_path.empty() && !log.open(options.log_path)) {
        std::fprintf(stderr, "tvxhost: option --log: cannot write \"%s\"\n", options.log_path.c_str());
        return tvx::host::kExitUsage;
    }
    tvx::host::HostBrowser::stop_on_signals();
    tvx::host::HostBrowser host(std::move(options), log);
    int code = host.start();
    code = code != tvx::host::kExitSuccess ? host.finish(code) : host.run();
    // With Java, no static destructor may run while Java threads still live, and no Java thread
    // keeps the host alive. The log is written line by line, so nothing is left to flush there.
    if (host.java_started()) {
        std::fflush(nullptr);
        _exit(code);
    }
    return code;
}
