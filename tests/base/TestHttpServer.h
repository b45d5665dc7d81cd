/*
 * Answers HTTP requests on a loopback port the system picks, from one background thread that takes
 * connections one after another. For each it reads one request, runs the handler on that thread,
 * records the request, wakes waiting tests and only then sends the response, so a client that has
 * its answer finds its request recorded. A handler that blocks therefore holds up later
 * connections. The mutex guards only the recorded requests; the destructor ends the thread before
 * it closes the sockets.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// A tiny HTTP/1.1 server on 127.0.0.1 for the client tests. Every request is recorded; the handler
// returns the whole response to send, or an empty string to keep the connection open without answering.
class TestHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;
        std::string head; // request line and header fields
        std::string body;
    };
    using Handler = std::function<std::string(const Request&)>;

    // extraHeaders goes in front of the blank line, so each field in it must end with its own
    // CRLF.
    static std::string reply(int status, const std::string& body, const std::string& extraHeaders = "") {
        return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
    }

    explicit TestHttpServer(Handler handler = [](const Request&) { return reply(200, "OK"); })
        : m_handler(std::move(handler)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        if (m_listen < 0) throw std::runtime_error("socket");
        int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 16) != 0)
            throw std::runtime_error("bind/listen");
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, once the socket listens, so a client can connect as soon as the
        // constructor returns.
        m_thread = std::thread([this] { run(); });
    }

    ~TestHttpServer() {
        m_stop = true;
        m_thread.join();
        // m_held has no lock of its own: only the server thread adds to it, and that thread has
        // ended here.
        for (int fd : m_held)
            ::close(fd);
        ::close(m_listen);
    }

    int port() const { return m_port; }
    std::string hostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    // Waits until `count` requests have arrived or the time is up; returns whether they did.
    bool waitForRequests(size_t count, std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
    }

private:
    void run() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            // The 20 ms limit lets the loop see m_stop; a blocking accept would keep the
            // destructor waiting in join.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            serve(fd);
        }
    }

    void serve(int fd) {
        std::string data;
        char buf[4096];
        size_t headEnd = std::string::npos;
        size_t contentLength = 0;
        while (!m_stop) {
            // The 4 is the CRLFCRLF that ends the head: a head of 60 bytes and a Content-Length of
            // 5 are complete at 69 bytes.
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + contentLength) break;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            data.append(buf, static_cast<size_t>(n));
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                const size_t at = data.find("Content-Length: ");
                // The field is matched in this exact spelling, 16 characters with colon and space;
                // without it the body is taken to have length 0.
                if (at != std::string::npos && at < headEnd) contentLength = std::stoul(data.substr(at + 16));
            }
        }
        if (headEnd == std::string::npos) {
            ::close(fd);
            return;
        }
        Request r;
        r.head = data.substr(0, headEnd);
        r.body = data.substr(headEnd + 4);
        const size_t sp1 = r.head.find(' ');
        // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the two characters
        // from 4.
        const size_t sp2 = r.head.find(' ', sp1 + 1);
        r.method = r.head.substr(0, sp1);
        r.target = r.head.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::string response = m_handler(r);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(r);
        }
        m_arrived.notify_all();
        if (response.empty()) {
            // Stays open until the destructor, so that the client sees silence rather than a
            // close.
            m_held.push_back(fd);
            return;
        }
        ::send(fd, response.data(), response.size(), MSG_NOSIGNAL);
        ::shutdown(fd, SHUT_WR);
        ::close(fd);
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_held;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Request> m_requests;
    std::thread m_thread;
};
