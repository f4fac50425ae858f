#pragma once
#include <cstdint>

#include "engine/net/NetEvent.h"
#include "engine/net/Packet.h"

namespace brannoch::server {

using ConnId = uint64_t;

// What the zone needs from the network side: sending, cutting a connection, and the time.
class ZoneHost {
 public:
  virtual ~ZoneHost() = default;
  virtual void Send(ConnId conn, const engine::net::Packet& packet) = 0;
  // Tells the client why, then closes. The zone has already let go of the user's room by then;
  // Zone::Leave still follows once the connection is gone.
  virtual void Close(ConnId conn, engine::net::DisconnectReason reason) = 0;
  virtual double Now() const = 0;  // seconds, monotonic
};

}  // namespace brannoch::server
