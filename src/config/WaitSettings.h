#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane::config {

class IniFile;

// How long a run may wait on a database before it gives up, in seconds. Every wait of a run is
// bounded: connection set-up by the drivers' connect timeouts, these by the servers and the
// sockets. The defaults suit a nightly run: long enough for a slow source to send its first
// row, short enough that a hung server is reported before the morning.
struct WaitLimits {
    int keepaliveSeconds = 60;      // idle time before TCP keepalive probes, on every connection
    int readTimeoutSeconds = 1800;  // no byte from the source for this long ends the item
    int lockTimeoutSeconds = 600;   // a lock wait on the datacenter longer than this fails
};

// The keys of CONFIGURACOES that change them; empty means the default.
struct WaitKey {
    const char* key;
    int WaitLimits::*field;
    int maxSeconds;
};
const std::vector<WaitKey>& waitKeys();

// The settings table's check of one of those keys: empty, or whole seconds from 1 to the key's
// maximum. The message (Portuguese) when refused.
std::optional<std::string> checkWaitSeconds(const WaitKey& key, const std::string& value);

// The limits Config.ini sets; a key that is empty (or that the settings table would refuse)
// keeps its default.
WaitLimits readWaitLimits(const IniFile& ini);

// A duration as the log says it: "30 minutos", "1 minuto", "90 segundos".
std::string durationText(int seconds);

}  // namespace orvane::config
