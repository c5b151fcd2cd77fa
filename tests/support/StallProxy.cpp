#include "support/StallProxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace orvane::test {
namespace {

int connectTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

bool sendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One proxied connection: the client's socket, the server's, and what the marker held back.
struct Pair {
    int client = -1;
    int server = -1;
    std::string seen;  // the watched side's latest bytes, to find a marker split across reads
    bool stalled = false;
    std::string held;  // the server's bytes from the marker on

    void close() {
        ::close(client);
        ::close(server);
        client = server = -1;
    }
};

}  // namespace

StallProxy::StallProxy(std::string host, int port, std::string marker, Watch watch)
    : host_(std::move(host)), targetPort_(port), marker_(std::move(marker)), watch_(watch) {
    listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listen_, 16) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe(wake_) != 0)
        throw std::runtime_error("the stall proxy cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

StallProxy::~StallProxy() {
    done_ = true;
    (void)!::write(wake_[1], "x", 1);
    thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void StallProxy::serve() {
    std::vector<Pair> pairs;
    char buffer[16384];
    while (!done_) {
        std::vector<pollfd> fds = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (const Pair& p : pairs) {
            // A stalled connection is not read at all: its bytes wait in the kernel.
            const short events = p.stalled ? 0 : POLLIN;
            fds.push_back({p.client, events, 0});
            fds.push_back({p.server, events, 0});
        }
        ::poll(fds.data(), fds.size(), 100);
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(listen_, nullptr, nullptr);
            const int server = client >= 0 ? connectTo(host_, targetPort_) : -1;
            if (server >= 0)
                pairs.push_back(Pair{client, server, {}, false, {}});
            else if (client >= 0)
                ::close(client);
        }
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            Pair& p = pairs[i];
            if (p.stalled && released_) {
                p.stalled = false;
                if (!sendAll(p.client, p.held.data(), p.held.size()))
                    p.close();
                p.held.clear();
            }
            if (p.client < 0 || p.stalled)
                continue;
            for (int side = 0; side < 2 && p.client >= 0; ++side) {
                const pollfd& f = fds[2 + 2 * i + side];
                if (!(f.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const bool fromServer = side == 1;
                const int from = fromServer ? p.server : p.client;
                const int to = fromServer ? p.client : p.server;
                const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    p.close();
                    break;
                }
                std::string chunk(buffer, static_cast<std::size_t>(n));
                std::size_t forward = chunk.size();
                const bool watched = fromServer == (watch_ == Watch::Server);
                if (watched && !released_ && !stalled_) {
                    const std::string window = p.seen + chunk;
                    const std::size_t at = window.find(marker_);
                    if (at != std::string::npos) {
                        p.stalled = true;
                        stalled_ = true;
                        const std::size_t inChunk = at > p.seen.size() ? at - p.seen.size() : 0;
                        // The server's side stops at the marker; the client's statement that
                        // holds it still reaches the server.
                        if (fromServer) {
                            forward = inChunk;
                            p.held = chunk.substr(inChunk);
                        }
                    }
                    const std::size_t keep = marker_.size();
                    p.seen = window.size() > keep ? window.substr(window.size() - keep) : window;
                }
                if (!sendAll(to, chunk.data(), forward)) {
                    p.close();
                    break;
                }
            }
        }
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
    }
    for (Pair& p : pairs)
        p.close();
}

}  // namespace orvane::test
