/*
 * The constructor opens the listening socket and starts a thread in Serve, which takes one client
 * at a time: read the request, log its first line, reply, close. The test thread reads that log
 * through Requests, so both sides take m_lock, while the body and port are fixed before the thread
 * starts. The destructor raises m_stop and waits for the loop to end.
 */
#pragma once
// A one-thread HTTP server on 127.0.0.1 for the DDNS tests: it answers every request with the
// body it was given and remembers the request lines.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CHttpFixture {
public:
    explicit CHttpFixture(std::string body) : m_body(std::move(body)) {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // The port was left at 0, so the system picks a free one at bind and getsockname reads it
        // back.
        socklen_t length = sizeof(address);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        listen(m_listen, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    // Joining comes before close because Serve still polls m_listen until it returns.
    ~CHttpFixture() {
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }
    CHttpFixture(const CHttpFixture&) = delete;
    CHttpFixture& operator=(const CHttpFixture&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Prefix() const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/dozeriz/query.php?name=";
    }
    std::vector<std::string> Requests() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_requests;
    }

private:
    void Serve() {
        // Polls in short slices so that the destructor's stop flag is seen promptly.
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            int client = accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            std::string request;
            char buffer[1024];
            // Searching the whole accumulated request finds a header end that is split between two
            // reads. The cap of 64 reads limits a request to 64 KiB.
            for (int reads = 0; reads < 64 && request.find("\r\n\r\n") == std::string::npos; ++reads) {
                pollfd c{client, POLLIN, 0};
                if (poll(&c, 1, 2000) <= 0)
                    break;
                ssize_t n = recv(client, buffer, sizeof(buffer), 0);
                if (n <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> guard(m_lock);
                // Logged before the reply goes out, so a client that has its answer also finds its
                // request here. Without a line break, substr keeps the whole text.
                m_requests.push_back(request.substr(0, request.find("\r\n")));
            }
            std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(m_body.size()) +
                                "\r\nConnection: close\r\n\r\n" + m_body;
            // MSG_NOSIGNAL turns a write to a client that has hung up into an error instead of a
            // SIGPIPE that would end the test process.
            send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    std::string m_body;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::string> m_requests;
};
