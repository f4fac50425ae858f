// brannoch-server: the game server for two-player matches. Loopback on port 9933 unless told otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "server/GameServer.h"

// Reads options from the command line, opens the server with them, prints the ports it got and
// stays in Run until that returns, then prints the totals. A help flag at any position wins before
// the options are parsed. The exit code is 0 for help or a finished run, 2 for options that were
// refused and 1 when Open fails. The ports go to stdout, errors and totals to stderr.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(brannoch::server::ServerOptions::Usage(), stdout);
      return 0;
    }
  }
  brannoch::server::ServerOptions options;
  std::string error;
  if (!options.Parse(args, error)) {
    std::fprintf(stderr, "brannoch-server: %s\n", error.c_str());
    return 2;
  }
  brannoch::server::GameServer server(options);
  if (!server.Open(error)) {
    std::fprintf(stderr, "brannoch-server: %s\n", error.c_str());
    return 1;
  }
  // One line a launcher can read to learn the ports (0 asks for free ones).
  std::printf("listening zone=%s tcp=%s:%u udp=%s:%u\n", options.zone.c_str(), options.address.c_str(),
              server.tcpPort(), options.address.c_str(), server.udpPort());
  // A piped stdout is usually buffered in blocks, so without the flush a launcher could wait for
  // this line for as long as Run lasts.
  std::fflush(stdout);
  server.Run();
  const auto s = server.stats();
  std::fprintf(stderr,
               "brannoch-server: stopped; %llu connections (peak %llu), %llu refused, %llu cut, %llu frames "
               "refused, %llu datagrams, %llu UDP handshakes\n",
               static_cast<unsigned long long>(s.connectionsAccepted),
               static_cast<unsigned long long>(s.peakConnections),
               static_cast<unsigned long long>(s.connectionsRefused),
               static_cast<unsigned long long>(s.connectionsCut),
               static_cast<unsigned long long>(s.framesRefused), static_cast<unsigned long long>(s.datagrams),
               static_cast<unsigned long long>(s.udpHandshakes));
  return 0;
}
