// Included by the fuzz targets that load whole worlds: their peak memory per input is measured.
// libFuzzer stops on an input whose process grows past the resident limit, or that asks for one
// allocation past the malloc limit; both are set here unless the command line sets them. The
// fuzz build lowers the world's pools to 1 MiB (scene/Limits.h), so an input that passes these
// figures grew memory outside the budget.
#pragma once

#include <cstring>
#include <vector>

namespace tvxfuzz {

// The address sanitizer's shadow and quarantine take a few hundred MiB of their own.
inline constexpr const char* kRssLimitFlag = "-rss_limit_mb=1024";
// Far above every single allocation an input may buy (the largest, the file-index table, is
// 64 MiB), far below what an unchecked claim asks for.
inline constexpr const char* kMallocLimitFlag = "-malloc_limit_mb=128";

}  // namespace tvxfuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> args;
    bool rss = false, malloc_limit = false;
    for (int i = 0; i < *argc; ++i) {
        rss = rss || std::strncmp((*argv)[i], "-rss_limit_mb=", 14) == 0;
        malloc_limit = malloc_limit || std::strncmp((*argv)[i], "-malloc_limit_mb=", 17) == 0;
    }
    args.assign(*argv, *argv + *argc);
    if (!rss) args.push_back(const_cast<char*>(tvxfuzz::kRssLimitFlag));
    if (!malloc_limit) args.push_back(const_cast<char*>(tvxfuzz::kMallocLimitFlag));
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
    return 0;
}
