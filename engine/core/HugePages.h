#pragma once
#include <optional>
#include <string>

namespace engine {

// A big army spends much of a step waiting on address translation: with 4 KB pages every troop spans
// several. glibc backs its heap with transparent huge pages only when told so at start-up, through
// GLIBC_TUNABLES, so a program that wants them starts itself again once with that setting.

// The GLIBC_TUNABLES value that adds huge pages to `current` (null: unset), or nothing when `current`
// already says something about them (a choice made outside is kept, "=0" included).
std::optional<std::string> TunablesWithHugePages(const char* current);

// Starts the running program again with huge pages for its heap, unless it already has the setting
// or BRANNOCH_NO_HUGE_PAGES is set (e.g. under a debugger). Results do not depend on it; when the
// restart is not possible the program goes on with ordinary pages. Call first thing in main.
void RestartWithHugePages(char** argv);

}  // namespace engine
