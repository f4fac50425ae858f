/*
 * Turns the command line into settings, laying each option over the value already in the struct.
 * Parse walks the arguments once, takes the two plain flags by themselves and pairs other names
 * with the argument after them, which is checked for form or range. The first bad argument ends
 * the walk with a message, while options read before it stay applied.
 */
#include "server/ServerOptions.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace brannoch::server {
namespace {

template <typename T>
bool ParseNumber(std::string_view text, T& out, T low, T high) {
  T value{};
  // from_chars takes no leading space or plus sign and reports values too large for T, so 70000
  // fails for a uint16_t instead of wrapping. Checking `end` refuses trailing text such as "80x",
  // and `out` is written only on success.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

bool ParseSeconds(std::string_view text, double& out, double low, double high) {
  std::string s(text);
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // strtod also reads "inf" and "nan". A nan compares false with both limits and would pass the
  // range check, so isfinite is needed.
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || v < low || v > high) return false;
  out = v;
  return true;
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const auto part =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    // Empty pieces are skipped: "a,,b," gives "a" and "b", and "," alone gives an empty list,
    // which --stores refuses.
    if (!part.empty()) out.emplace_back(part);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

bool ServerOptions::Parse(const std::vector<std::string>& args, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (name == "--maintenance") {
      maintenance = true;
      continue;
    }
    if (name == "--verbose") {
      verbose = true;
      continue;
    }
    if (i + 1 >= args.size()) {
      error = name + ": needs a value (see --help)";
      return false;
    }
    // The next argument is taken as the value whatever it looks like: in "--port --verbose" the
    // port is "--verbose", and that fails as a bad value.
    const std::string& v = args[++i];
    bool ok = true;
    uint16_t port = 0;
    if (name == "--address") {
      ok = !v.empty();
      address = v;
    } else if (name == "--port") {
      ok = ParseNumber<uint16_t>(v, port, 0, 65535);
      // Later options win: "--port 9000 --udp-port 9001" gives 9000 and 9001, the reverse order
      // gives 9000 for both.
      tcpPort = udpPort = port;
    } else if (name == "--tcp-port") {
      ok = ParseNumber<uint16_t>(v, tcpPort, 0, 65535);
    } else if (name == "--udp-port") {
      ok = ParseNumber<uint16_t>(v, udpPort, 0, 65535);
    } else if (name == "--zone") {
      ok = !v.empty();
      zone = v;
    } else if (name == "--min-version") {
      ok = !v.empty();
      minimumVersion = v;
    } else if (name == "--stores") {
      stores = SplitList(v);
      ok = !stores.empty();
    } else if (name == "--test-room") {
      ok = !v.empty();
      testRoom = v;
    } else if (name == "--countdown") {
      // At least 1: the zone's timer starts the match when the count drops to 0, so a count that
      // begins there would never do it.
      ok = ParseNumber(v, countdownSeconds, 1, 3600);
    } else if (name == "--tick") {
      ok = ParseSeconds(v, tickSeconds, 0.001, 60);
    } else if (name == "--max-frame") {
      ok = ParseNumber<size_t>(v, maxFrameBytes, 64, 1 << 20);
    } else if (name == "--max-connections") {
      ok = ParseNumber<size_t>(v, maxConnections, 1, 1 << 20);
    } else if (name == "--rate") {
      ok = ParseSeconds(v, framesPerSecond, 1, 1e6);
    } else if (name == "--strikes") {
      ok = ParseNumber(v, maxStrikes, 1, 1 << 20);
    } else if (name == "--idle") {
      ok = ParseSeconds(v, idleSeconds, 0.01, 86400);
    } else if (name == "--login-timeout") {
      ok = ParseSeconds(v, loginSeconds, 0.01, 86400);
    } else {
      error = "unknown option " + name + " (see --help)";
      return false;
    }
    if (!ok) {
      error = name + ": bad value '" + v + "'";
      return false;
    }
  }
  return true;
}

const char* ServerOptions::Usage() {
  // The defaults in brackets are plain text and have to be changed together with those in
  // ServerOptions.h.
  return "usage: brannoch-server [options]\n"
         "  --address A         listen address (127.0.0.1)\n"
         "  --port N            TCP and UDP port (9933); 0 picks free ports\n"
         "  --tcp-port N, --udp-port N\n"
         "  --zone NAME         zone clients log in to (Pellox)\n"
         "  --min-version V     lowest client version let in (1.0)\n"
         "  --stores a,b,c      known stores (amazon,google,apple)\n"
         "  --maintenance       answer every validation with 'down for maintenance'\n"
         "  --test-room NAME    room that can always be joined by name (TestRoom)\n"
         "  --countdown N       setup countdown in seconds (80)\n"
         "  --tick S            length of a countdown second in real seconds (1)\n"
         "  --max-frame N       largest frame accepted, bytes (4096)\n"
         "  --max-connections N (4096)\n"
         "  --rate N            frames per second per connection (40)\n"
         "  --strikes N         refused frames before a connection is cut (10)\n"
         "  --idle S            idle timeout (60)\n"
         "  --login-timeout S   time allowed before login (15)\n"
         "  --verbose           log every connection\n";
}

}  // namespace brannoch::server
