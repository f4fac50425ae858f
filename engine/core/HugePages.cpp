#include "engine/core/HugePages.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace engine {

namespace {
constexpr const char* kHugePages = "glibc.malloc.hugetlb";
}

std::optional<std::string> TunablesWithHugePages(const char* current) {
  const std::string setting = std::string(kHugePages) + "=1";
  if (!current || !*current) return setting;
  if (std::strstr(current, kHugePages)) return std::nullopt;
  return std::string(current) + ":" + setting;
}

void RestartWithHugePages(char** argv) {
#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
  if (!argv || std::getenv("BRANNOCH_NO_HUGE_PAGES")) return;
  const auto value = TunablesWithHugePages(std::getenv("GLIBC_TUNABLES"));
  if (!value) return;
  if (setenv("GLIBC_TUNABLES", value->c_str(), 1) != 0) return;
  // By the program's own file name, so that it keeps its name in process lists.
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return;
  self[n] = '\0';
  execv(self, argv);
  // Still here: the restart failed; ordinary pages serve as well, only slower.
#else
  (void)argv;
#endif
}

}  // namespace engine
