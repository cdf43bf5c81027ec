// The plan of a stream's writes.
#include "support/fileformat/WritePlan.h"

#include <algorithm>

namespace tvxtest {

std::vector<size_t> plan_writes(size_t total, std::span<const size_t> sizes) {
    std::vector<size_t> plan;
    size_t k = 0;
    for (size_t done = 0; done < total;) {
        size_t n = sizes.empty() ? total : sizes[std::min(k, sizes.size() - 1)];
        n = std::min(std::max<size_t>(n, 1), total - done);
        plan.push_back(n);
        done += n;
        ++k;
    }
    return plan;
}

}  // namespace tvxtest
