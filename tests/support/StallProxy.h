#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace orvane::test {

// A TCP proxy on the loopback address in front of a real server, for a connection that stops
// answering with its socket still open. It forwards both ways until it sees `marker` in the
// bytes of one side; from then on it forwards nothing more in either direction on that
// connection (what the server sends after the marker is held back), yet keeps both sockets
// open, as a hung server or a stuck middlebox would. release() forwards what it held and goes
// on as before. Other connections (a cancel request, say) are forwarded as usual.
class StallProxy {
  public:
    enum class Watch {
        Server,  // the server's bytes: the stall falls in the middle of a result
        Client,  // the client's bytes: the statement goes through, no answer comes back
    };

    StallProxy(std::string host, int port, std::string marker, Watch watch = Watch::Server);
    ~StallProxy();
    StallProxy(const StallProxy&) = delete;
    StallProxy& operator=(const StallProxy&) = delete;

    int port() const { return port_; }
    // The marker went by and the connection is stalled.
    bool stalled() const { return stalled_; }
    void release() { released_ = true; }

  private:
    void serve();

    std::string host_;
    int targetPort_;
    std::string marker_;
    Watch watch_;
    int listen_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

}  // namespace orvane::test
