#pragma once

namespace orvane::db {

// TCP keepalive probes after the idle time of ConnectionParams::keepaliveSeconds: a peer that
// is gone (a server switched off, a dropped route) is found after idle + interval * probes
// seconds instead of the system's two hours.
inline constexpr int kKeepaliveIntervalSeconds = 10;
inline constexpr int kKeepaliveProbes = 6;

// Turns keepalives on for a connected TCP socket with that schedule. A socket that is not TCP
// (a Unix socket to a local server) is left as it is.
void keepSocketAlive(int fd, int idleSeconds);

}  // namespace orvane::db
