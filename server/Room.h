#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "server/ZoneHost.h"

namespace brannoch::server {

// A match room: up to `capacity` members and the places held for validated clients on their way in.
class Room {
 public:
  struct Member {
    ConnId conn = 0;
    int32_t userId = -1;
    std::string name = "Player";
    bool announced = false;  // sent "CLIENT.JOINED"
    bool ready = false;
  };

  Room(int32_t id, std::string name, int capacity, bool matchmade)
      : id_(id), name_(std::move(name)), capacity_(capacity), matchmade_(matchmade) {}

  int32_t id() const { return id_; }
  const std::string& name() const { return name_; }
  int capacity() const { return capacity_; }
  // Offered by validation; the fixed test room is only ever joined by name.
  bool matchmade() const { return matchmade_; }

  size_t occupancy() const { return members.size() + reservations.size(); }
  bool empty() const { return occupancy() == 0; }
  // Open for another member: nobody has been paired yet and a place is free for `conn`.
  bool CanAdmit(ConnId conn) const;
  Member* Find(ConnId conn);
  Member* Other(ConnId conn);
  bool Remove(ConnId conn);

  std::vector<Member> members;
  std::map<ConnId, double> reservations;  // connection -> time the place expires
  bool paired = false;                    // both members announced; the countdown runs
  bool started = false;                   // both ready or the countdown is over: the armies are fixed
  int remaining = 0;                      // countdown seconds left
  double nextTickAt = 0;

 private:
  int32_t id_;
  std::string name_;
  int capacity_;
  bool matchmade_;
};

}  // namespace brannoch::server
