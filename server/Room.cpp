/*
 * Decides who may take a place in a match room and finds or removes its members by connection.
 */
#include "server/Room.h"

#include <algorithm>

namespace brannoch::server {

bool Room::CanAdmit(ConnId conn) const {
  if (paired || started) return false;
  // A place held for `conn` itself does not count against it: with capacity 2, one member and one
  // reservation, its holder gets in and others do not.
  const size_t heldByOthers = reservations.size() - reservations.count(conn);
  return members.size() + heldByOthers < static_cast<size_t>(capacity_);
}

Room::Member* Room::Find(ConnId conn) {
  for (Member& m : members)
    if (m.conn == conn) return &m;
  return nullptr;
}

Room::Member* Room::Other(ConnId conn) {
  for (Member& m : members)
    if (m.conn != conn) return &m;
  return nullptr;
}

bool Room::Remove(ConnId conn) {
  const auto it =
      std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.conn == conn; });
  if (it == members.end()) return false;
  members.erase(it);
  return true;
}

}  // namespace brannoch::server
