// A tiny HTTP server on 127.0.0.1 for download tests: it answers every
// request with the one reply it was given, which may be cut short, stalled
// or longer than announced.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

struct SHttpReply {
    int status = 200;
    std::string body;
    // Bytes of the body actually sent (npos: all of it).
    std::size_t sent = std::string::npos;
    // Announce the body's length (otherwise the end of the body is the close).
    bool contentLength = true;
    // Keep the connection open after sending, until the server stops.
    bool stall = false;
};

class TestHttpServer {
public:
    explicit TestHttpServer(SHttpReply reply) : m_Reply(std::move(reply)) {
        m_nListen = socket(AF_INET, SOCK_STREAM, 0);
        m_nPort = BindLoopback(m_nListen);
        listen(m_nListen, 4);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~TestHttpServer() {
        m_bStop = true;
        m_Thread.join();
        close(m_nListen);
    }
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::string Url(const std::string& path = "/banner.bin") const {
        return "http://127.0.0.1:" + std::to_string(m_nPort) + path;
    }
    // The last request's text (request line and headers).
    std::string Request() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Request;
    }

    // An address on which nothing listens.
    static std::string RefusedUrl() {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        const int port = BindLoopback(s);
        close(s);
        return "http://127.0.0.1:" + std::to_string(port) + "/banner.bin";
    }

private:
    // Binds the socket to a free port on 127.0.0.1 and returns the port.
    static int BindLoopback(int s) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t size = sizeof(address);
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }

    bool Wait(int fd) const {
        pollfd p{fd, POLLIN, 0};
        while (!m_bStop)
            if (poll(&p, 1, 20) > 0) return true;
        return false;
    }

    void Serve() {
        while (Wait(m_nListen)) {
            const int client = accept(m_nListen, nullptr, nullptr);
            if (client < 0) continue;
            Answer(client);
            close(client);
        }
    }

    void Answer(int client) {
        std::string request;
        char block[1024];
        while (request.find("\r\n\r\n") == std::string::npos && Wait(client)) {
            const ssize_t n = recv(client, block, sizeof(block), 0);
            if (n <= 0) return;
            request.append(block, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Request = request;
        }
        std::string head = "HTTP/1.1 " + std::to_string(m_Reply.status) + " X\r\nConnection: close\r\n";
        if (m_Reply.contentLength) head += "Content-Length: " + std::to_string(m_Reply.body.size()) + "\r\n";
        const std::string answer = head + "\r\n" + m_Reply.body.substr(0, m_Reply.sent);
        for (std::size_t at = 0; at < answer.size();) {
            const ssize_t n = send(client, answer.data() + at, answer.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return;
            at += static_cast<std::size_t>(n);
        }
        if (m_Reply.stall)
            while (!m_bStop)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    SHttpReply m_Reply;
    int m_nListen = -1;
    int m_nPort = 0;
    std::atomic<bool> m_bStop{false};
    std::mutex m_Mutex;
    std::string m_Request;
    std::thread m_Thread;
};
