#include "platform/descriptor_budget.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace jex {
namespace {

// No more than this many descriptors are ever counted on, whatever the
// limit says: a walk never needs more, and counting stays quick.
constexpr int64_t kMostUnits = 1 << 16;

}  // namespace

int64_t open_descriptors(int64_t limit) {
  // /proc lists the open descriptors directly; without it each one below
  // the limit is asked about.
  if (DIR* dir = opendir("/proc/self/fd")) {
    const int own = dirfd(dir);
    int64_t count = 0;
    while (struct dirent* e = readdir(dir)) {
      if (e->d_name[0] == '.') continue;
      const long fd = strtol(e->d_name, nullptr, 10);
      if (fd != own && fd < limit) ++count;
    }
    closedir(dir);
    return count;
  }
  int64_t count = 0;
  for (int64_t fd = 0; fd < limit; ++fd) {
    if (fcntl(static_cast<int>(fd), F_GETFD) != -1) ++count;
  }
  return count;
}

int64_t DescriptorBudget::free_units(int64_t reserve) {
  struct rlimit limit;
  int64_t most = kMostUnits;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 &&
      limit.rlim_cur != RLIM_INFINITY) {
    most = std::min<int64_t>(most, static_cast<int64_t>(limit.rlim_cur));
  }
  const int64_t free = most - open_descriptors(most);
  return std::max<int64_t>(free - std::min(reserve, free / 4), 1);
}

}  // namespace jex
