// tvxhost: shows a world through the viewer plug-in, as a browser would for an embed tag, on the
// user's display or headless on a private X server.
#include <cstdio>

#include "platform/host/HostBrowser.h"
#include "platform/host/HostOptions.h"

int main(int argc, char** argv) {
    tvxhost::HostOptions options;
    const tvxhost::ParseResult parsed = tvxhost::parse_command_line(argc, argv, options);
    if (parsed.help) {
        std::fputs(tvxhost::usage_text(), stdout);
        return tvxhost::kExitSuccess;
    }
    if (!parsed.ok) {
        std::fprintf(stderr, "tvxhost: %s\n", parsed.error.c_str());
        std::fputs("try tvxhost --help\n", stderr);
        return tvxhost::kExitUsage;
    }
    tvxhost::HostLog log;
    if (!options.log_path.empty() && !log.open(options.log_path)) {
        std::fprintf(stderr, "tvxhost: option --log: cannot write \"%s\"\n", options.log_path.c_str());
        return tvxhost::kExitUsage;
    }
    tvxhost::HostBrowser::stop_on_signals();
    tvxhost::HostBrowser host(std::move(options), log);
    const int code = host.start();
    if (code != tvxhost::kExitSuccess) return host.finish(code);
    return host.run();
}
