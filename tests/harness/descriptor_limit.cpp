/*
 * Lifts the soft limit to the hard one, then reads it back to report what really applies.
 */
#include "harness/descriptor_limit.h"

#include <sys/resource.h>

#include <algorithm>

namespace tolva::test {

int raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Capped at 1048576 before the cast, since RLIM_INFINITY does not fit an int.
    return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

}  // namespace tolva::test
