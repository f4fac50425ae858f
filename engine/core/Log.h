#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// The debug log: plain lines. Keeps the most recent lines for tests and overlays, and optionally
// echoes them to stderr.
class Log {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };

  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, std::string_view text);

  const std::deque<Line>& lines() const { return lines_; }
  // All kept lines' texts, oldest first.
  std::vector<std::string> texts() const;
  bool Contains(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

  void SetEcho(bool echo) { echo_ = echo; }
  void SetCapacity(size_t n) { capacity_ = n ? n : 1; }
  // Called for every line, after it is kept (the debug console listens here).
  void SetListener(std::function<void(const Line&)> f) { listener_ = std::move(f); }

 private:
  std::deque<Line> lines_;
  size_t capacity_ = 10000;
  bool echo_ = false;
  std::function<void(const Line&)> listener_;
};

}  // namespace engine
