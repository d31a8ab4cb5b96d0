#pragma once
// A small HTTP/1.1 server for tests, on 127.0.0.1 only, in a thread of the
// test process.  It answers a bounded number of requests and stops by itself
// after a time limit, or when the object goes.  Every answer closes its
// connection.
//
// Paths:
//   GET  /hello     200 "hello"
//   POST /echo      200, the request body
//   POST /type      200, the request's Content-Type
//   GET  /big       200, kBigBodySize bytes with Content-Length
//   GET  /stream    200, kBigBodySize bytes without Content-Length
//   GET  /empty     200, no body
//   GET  /slow      waits kSlowMilliseconds, then 200 "slow"
//   GET  /lie       claims a Content-Length of 1,000,000,000, sends 10 bytes, closes
//   GET  /agent     200, the request's User-Agent
//   GET  a path given to Put: 200, its body
//   anything else   404 "not found"
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace qmtest {

class HttpTestServer {
public:
    static constexpr size_t kBigBodySize = 200000;
    static constexpr int kSlowMilliseconds = 300;
    static constexpr int kMaxRequests = 64;
    static constexpr int kLifetimeSeconds = 60;

    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // "http://127.0.0.1:PORT"
    std::string Url() const;
    int RequestsServed() const { return m_served.load(); }
    // Connections that opened with a TLS handshake (closed at once, unanswered).
    int TlsHandshakes() const { return m_tls.load(); }
    // GET `path` answers 200 with `body` from now on.
    void Put(const std::string& path, const std::string& body);

    // The byte at position i of the big bodies.
    static char BigByte(size_t i) { return static_cast<char>('a' + i % 26); }

    // A URL on 127.0.0.1 where nothing listens (the port was just released).
    static std::string RefusedUrl();

private:
    void Serve();
    void Answer(int client);

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_served{0};
    std::atomic<int> m_tls{0};
    std::mutex m_filesLock;
    std::map<std::string, std::string> m_files;  // by path; under m_filesLock
    std::thread m_thread;
};

}  // namespace qmtest
