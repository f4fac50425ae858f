#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brannoch::server {

// Everything the server can be told from its command line. The defaults are the local endpoint the
// game's developer switch connects to.
struct ServerOptions {
  std::string address = "127.0.0.1";
  uint16_t tcpPort = 9933;  // 0 picks a free port (tests)
  uint16_t udpPort = 9933;
  std::string zone = "Pellox";
  std::string minimumVersion = "1.0";
  std::vector<std::string> stores = {"amazon", "google", "apple"};
  bool maintenance = false;
  std::string testRoom = "TestRoom";
  int countdownSeconds = 80;
  double tickSeconds = 1.0;        // length of one countdown second; tests shorten it
  double reservationSeconds = 30;  // a room place kept for a validated client that has not joined yet

  size_t maxFrameBytes = 4096;
  size_t maxConnections = 4096;
  double framesPerSecond = 40;  // per connection, with a burst of twice as many
  int maxStrikes = 10;          // refused frames before the connection is cut
  double idleSeconds = 60;
  double loginSeconds = 15;            // a connection must log in this soon
  size_t maxQueuedBytes = 256 * 1024;  // unsent output per connection before it is cut as stuck
  bool verbose = false;

  // Reads `--name value` options over the defaults. False with a message on anything unknown or bad.
  bool Parse(const std::vector<std::string>& args, std::string& error);
  static const char* Usage();
};

}  // namespace brannoch::server
