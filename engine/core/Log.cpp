/*
 * Stores each line in a bounded queue, discards the oldest beyond capacity, then echoes it and
 * tells the listener within the same call.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

void Log::Write(LogLevel level, std::string_view text) {
  lines_.push_back({level, std::string(text)});
  while (lines_.size() > capacity_) lines_.pop_front();
  if (echo_) {
    const char* prefix = level == LogLevel::Error ? "error: " : (level == LogLevel::Warning ? "warning: " : "");
    // A string_view need not be null-terminated, so its length goes along.
    std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
  }
  // Capacity is at least 1, so trimming cannot have emptied the queue.
  if (listener_) listener_(lines_.back());
}

std::vector<std::string> Log::texts() const {
  std::vector<std::string> out;
  out.reserve(lines_.size());
  for (const Line& l : lines_) out.push_back(l.text);
  return out;
}

bool Log::Contains(std::string_view fragment) const {
  for (const Line& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace engine
