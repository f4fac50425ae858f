// Load run for the game server: starts brannoch-server as a child process on free ports, drives N
// clients (N/2 rooms) through the whole match flow with a fast countdown clock, and prints the
// server's peak memory and CPU time and the slowest flow. One pair alone is run first as the
// baseline, so the slowdown under load reads as a ratio.
//
//   load_server [--clients 1000] [--tick 0.01] [--io-threads 4] [--server PATH]
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/GameClient.h"
#include "engine/net/NetIoThread.h"

// Handed to posix_spawn so that the server starts with the same environment as this program.
extern char** environ;

namespace {

using engine::net::GameClient;
using engine::net::NetEvent;
using engine::net::NetEventType;
using engine::net::NetObject;
using engine::net::NetRoom;
using Clock = std::chrono::steady_clock;

struct Server {
  pid_t pid = -1;
  int tcp = 0;
  int udp = 0;
};

// Starts the server with port 0, then blocks until it prints its first line, from which the real
// port numbers are read. Returns true only when both numbers are above zero, so callers can
// connect at once.
bool StartServer(const std::string& path, double tick, Server& out) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end of the pipe, and the child drops the read
  // end, which only the parent uses.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  const std::string tickText = std::to_string(tick);
  std::vector<std::string> args = {path, "--port", "0", "--tick", tickText, "--max-connections", "20000"};
  // These pointers refer to the strings in args, so args must stay alive and unchanged until the
  // spawn call returns. The list has to end in a null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&out.pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must close its own copy of the write end. Otherwise a child that exits without
  // printing would leave fgets waiting forever, since the pipe would never reach end of file.
  close(pipeFds[1]);
  if (rc != 0) {
    // posix_spawn returns the error number instead of setting errno, so rc is what gets turned
    // into text.
    std::fprintf(stderr, "load_server: cannot start %s: %s\n", path.c_str(), std::strerror(rc));
    return false;
  }
  FILE* in = fdopen(pipeFds[0], "r");
  char line[256] = {};
  const bool got = in && std::fgets(line, sizeof line, in);
  if (in) fclose(in);
  const char* t = got ? std::strstr(line, "tcp=") : nullptr;
  const char* u = got ? std::strstr(line, "udp=") : nullptr;
  // The number is taken after the first colon that follows each label: "tcp=host:5000
  // udp=host:5001" gives 5000 and 5001.
  if (!t || !u || std::sscanf(std::strchr(t, ':'), ":%d", &out.tcp) != 1 ||
      std::sscanf(std::strchr(u, ':'), ":%d", &out.udp) != 1)
    return false;
  return out.tcp > 0 && out.udp > 0;
}

std::string NameOf(int index) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "P%d", index);
  return buf;
}

// One client walking the match flow as the game does, step by step on its events.
struct Walker {
  // The handlers capture this, so a Walker must stay at one address once built; Run keeps each one
  // behind a unique_ptr for that reason. Nothing connects until Begin is called.
  Walker(std::shared_ptr<engine::net::NetIoThread> io, const Server& s, int index)
      : client(engine::net::ClientOptions{}, std::move(io)), server(s), name(NameOf(index)) {
    client.AddHandler(NetEventType::Connection, [this](const NetEvent& e) {
      if (!e.success) return Fail("connect: " + e.errorMessage);
      Mark(0);
      client.Login("", "", "Pellox");
    });
    client.AddHandler(NetEventType::Login, [this](const NetEvent&) {
      Mark(1);
      NetObject o;
      o.PutUtfString("STORE", "google");
      o.PutUtfString("VERSION", "1.0");
      client.SendExtension("CLIENT.VALIDATE", o);
    });
    client.AddHandler(NetEventType::LoginError,
                      [this](const NetEvent& e) { Fail("login: " + e.errorMessage); });
    client.AddHandler(NetEventType::RoomJoinError,
                      [this](const NetEvent& e) { Fail("join: " + e.errorMessage); });
    client.AddHandler(NetEventType::ConnectionLost, [this](const NetEvent&) { Fail("connection lost"); });
    // UDP set-up and the room join are requested together and may finish in either order. Both
    // handlers call Announce, and the later one gets through.
    client.AddHandler(NetEventType::UdpInit, [this](const NetEvent& e) {
      if (!e.success) return Fail("udp: " + e.errorMessage);
      udp = true;
      Mark(3);
      Announce();
    });
    client.AddHandler(NetEventType::RoomJoin, [this](const NetEvent& e) {
      room = e.room;
      Mark(4);
      Announce();
    });
    client.AddHandler(NetEventType::ExtensionResponse, [this](const NetEvent& e) { OnMessage(e); });
  }

  // The start time is set before connecting because the marks and the final flow time are measured
  // from it.
  void Begin() {
    start = Clock::now();
    client.Connect("127.0.0.1", static_cast<uint16_t>(server.tcp));
  }

  void Announce() {
    if (!udp || room.id < 0) return;
    NetObject o;
    o.PutUtfString("NAME", name);
    client.SendExtension("CLIENT.JOINED", o, room);
  }

  // Moves the flow on by the server's messages: validation leads to UDP and the room join, the
  // pairing message to the placement traffic, and the countdown's zero to the ready message.
  void OnMessage(const NetEvent& e) {
    const NetObject& p = e.params;
    if (e.cmd == "SERVER.ALLOW.CONNECTION") {
      if (p.GetInt("ERROR.CODE") != -1) return Fail("validation refused");
      roomName = p.GetUtfString("ROOM");
      Mark(2);
      client.InitUdp("127.0.0.1", static_cast<uint16_t>(server.udp));
      client.JoinRoom(roomName);
    } else if (e.cmd == "SERVER.USER.JOINED") {
      if (p.GetUtfString("NAME") != name) return Fail("wrong own name");
      Mark(5);
      // Three adds, one remove and one clear go out in a burst; the totals checked at the end of
      // the flow match these numbers.
      for (int i = 0; i < 3; ++i) client.SendExtension("CLIENT.ADD_ARMY", Place(i), room);
      client.SendExtension("CLIENT.REMOVE_ARMY", Place(0), room);
      client.SendExtension("CLIENT.CLEAR_ARMY", {}, room);
    } else if (e.cmd == "SERVER.ADD_ARMY") {
      // Every client sends the same Place(0), Place(1), Place(2), so the arrival number alone
      // tells what the content must be. A changed, extra or reordered placement fails the flow.
      if (p != Place(adds++)) Fail("placement changed on the way");
    } else if (e.cmd == "SERVER.REMOVE_ARMY") {
      ++removes;
    } else if (e.cmd == "SERVER.CLEAR_ARMY") {
      ++clears;
    } else if (e.cmd == "SERVER.TIME") {
      ++times;
      if (p.GetInt("TIME") == 0) client.SendExtension("CLIENT.READY", {}, room);
      if (p.GetInt("TIME") == 0) lastTime = true;
    } else if (e.cmd == "SERVER.READY") {
      enemyReady = true;
    }
    // Checked after every message, because the last time notice and the rival's ready message can
    // come in either order. By then the counts must be exact, including 80 time notices; a missing
    // or repeated one fails the flow.
    if (!done && !failed && lastTime && enemyReady) {
      if (adds != 3 || removes != 1 || clears != 1 || times != 80) return Fail("relay count wrong");
      done = true;
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
      client.Disconnect();
    }
  }

  void Mark(int step) { marks[step] = std::chrono::duration<double>(Clock::now() - start).count(); }

  // Depends only on i, so sender and receiver can build equal objects. Place(2) is quad 2, army 3,
  // column 2, row 2.
  static NetObject Place(int i) {
    NetObject o;
    o.PutInt("QUAD_ID", i % 4);
    o.PutInt("ARMY_ID", 1 + i);
    o.PutInt("COLUMN", i % 5);
    o.PutInt("ROW", 4 - i % 5);
    return o;
  }

  // Keeps the first error only, and ignores anything reported after the flow is done, such as a
  // lost connection following the client's own Disconnect.
  void Fail(const std::string& why) {
    if (done || failed) return;
    failed = true;
    error = why;
  }

  GameClient client;
  const Server& server;
  std::string name;
  std::string roomName;
  NetRoom room;
  Clock::time_point start;
  bool udp = false, lastTime = false, enemyReady = false, done = false, failed = false;
  int adds = 0, removes = 0, clears = 0, times = 0;
  double seconds = 0;
  double marks[6] = {};  // connected, logged in, validated, UDP up, joined, paired
  std::string error;
};

struct RunResult {
  bool ok = false;
  std::vector<double> flows;
  std::string slowest;  // the slowest flow's steps
  size_t rooms = 0;
  double wall = 0;
};

// Begins all walkers at once and pumps them from one loop until each is done or failed, or 120
// seconds have passed. Clients are dealt round the I/O threads: with 4 threads, client 5 uses
// thread 1.
RunResult Run(const Server& server, int clients, int ioThreads) {
  std::vector<std::shared_ptr<engine::net::NetIoThread>> io;
  for (int i = 0; i < ioThreads; ++i) io.push_back(std::make_shared<engine::net::NetIoThread>());
  std::vector<std::unique_ptr<Walker>> walkers;
  for (int i = 0; i < clients; ++i) walkers.push_back(std::make_unique<Walker>(io[i % ioThreads], server, i));
  const auto t0 = Clock::now();
  for (auto& w : walkers) w->Begin();
  RunResult r;
  const auto deadline = t0 + std::chrono::seconds(120);
  for (;;) {
    size_t finished = 0;
    for (auto& w : walkers) {
      w->client.Pump();
      finished += w->done || w->failed;
    }
    if (finished == walkers.size() || Clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  std::set<std::string> rooms;
  r.ok = true;
  for (auto& w : walkers) {
    if (!w->done) {
      r.ok = false;
      std::fprintf(stderr, "load_server: %s did not finish: %s\n", w->name.c_str(),
                   w->failed ? w->error.c_str() : "timed out");
    }
    // An unfinished walker still has seconds at 0, so it sorts to the front of the flows and is
    // not taken for the slowest while another has finished.
    r.flows.push_back(w->seconds);
    rooms.insert(w->roomName);
  }
  r.rooms = rooms.size();
  const auto worst = std::max_element(walkers.begin(), walkers.end(),
                                      [](const auto& a, const auto& b) { return a->seconds < b->seconds; });
  char steps[256];
  const double* m = (*worst)->marks;
  std::snprintf(
      steps, sizeof steps,
      "connected %.3f, logged in %.3f, validated %.3f, UDP up %.3f, joined %.3f, paired %.3f, done %.3f",
      m[0], m[1], m[2], m[3], m[4], m[5], (*worst)->seconds);
  r.slowest = steps;
  // main relies on this order: it reads the middle element as the median and the last as the
  // slowest.
  std::sort(r.flows.begin(), r.flows.end());
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  int clients = 1000;
  double tick = 0.01;
  int ioThreads = 4;
  std::string path = BRANNOCH_SERVER_PATH;
  // Options are read in pairs of name and value; a last name without a value is ignored, as is an
  // unknown pair. The client count is made even and at least 2, since rooms hold pairs: 7 becomes
  // 6 and 1 becomes 2.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--clients")
      clients = std::max(2, std::atoi(argv[i + 1]) / 2 * 2);
    else if (a == "--tick")
      tick = std::atof(argv[i + 1]);
    else if (a == "--io-threads")
      ioThreads = std::max(1, std::atoi(argv[i + 1]));
    else if (a == "--server")
      path = argv[i + 1];
  }
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // Raises the soft limit to the hard one, because each client needs sockets here and in the
  // server. It has to happen before StartServer for the child to get it.
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);  // the child inherits it

  Server server;
  if (!StartServer(path, tick, server)) {
    std::fprintf(stderr, "load_server: the server did not report its ports\n");
    return 1;
  }
  // Both runs use the same server process, one after the other, so the memory and CPU figures
  // printed at the end cover the two together.
  const RunResult base = Run(server, 2, 1);
  const RunResult load = Run(server, clients, ioThreads);
  kill(server.pid, SIGTERM);
  int status = 0;
  rusage usage{};
  // Waits for the server to exit and collects the resource usage of that one child, which is
  // complete only once it has ended.
  wait4(server.pid, &status, 0, &usage);
  const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                     usage.ru_stime.tv_usec / 1e6;
  const double countdown = 80 * tick;
  std::printf("countdown: 80 ticks of %.3f s = %.2f s (the floor of every flow)\n", tick, countdown);
  std::printf("baseline, 1 room alone: flow %.3f s\n", base.flows.back());
  std::printf("load, %d clients in %zu rooms: %s in %.2f s wall\n", clients, load.rooms,
              load.ok ? "all completed" : "SOME FAILED", load.wall);
  // Taking the countdown off leaves the time spent on everything else: with 80 ticks of 0.01 s, a
  // flow of 1.2 s is 0.4 s above the 0.8 s floor.
  std::printf(
      "  flow median %.3f s, slowest %.3f s (%.2fx baseline; above the countdown: %.3f s vs %.3f s)\n",
      load.flows[load.flows.size() / 2], load.flows.back(), load.flows.back() / base.flows.back(),
      load.flows.back() - countdown, base.flows.back() - countdown);
  std::printf("  slowest flow's steps (s from its start): %s\n", load.slowest.c_str());
  // Linux gives ru_maxrss in kibibytes, so dividing by 1024 yields MiB.
  std::printf("server: peak memory %.1f MiB, CPU %.2f s (user+system), exit %s\n", usage.ru_maxrss / 1024.0,
              cpu, WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "clean" : "ABNORMAL");
  // Success needs every flow complete in both runs and exactly one room per pair, so 1000 clients
  // must have been given 500 different rooms. The server's exit status is printed but does not
  // affect the result.
  return base.ok && load.ok && load.rooms == static_cast<size_t>(clients / 2) ? 0 : 1;
}
