/*
 * Runs a small HTTP/1.1 server for tests on a loopback port, serving one connection at a time on
 * its own thread. Serve accepts clients until stopped, past kMaxRequests, or past
 * kLifetimeSeconds; Answer reads each request and answers fixed routes (echo, header echo, large,
 * unsized, slow, short-body) or a body stored by Put, with the table shared under m_filesLock. The
 * destructor stops and joins the thread before closing the listener.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <strings.h>

namespace qmtest {

namespace {

constexpr int kPollMilliseconds = 50;
constexpr size_t kMaxRequestBytes = 4 * 1024 * 1024;

// Port 0 lets the system choose a free port; getsockname then reads which one was chosen.
int ListenOnLoopback(int* port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

void SendAll(int fd, const std::string& data) {
    size_t at = 0;
    while (at < data.size()) {
        // MSG_NOSIGNAL keeps a client that has already closed from killing the test process with
        // SIGPIPE; a partial send continues from where it stopped, and an error simply gives up.
        ssize_t n = send(fd, data.data() + at, data.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

std::string Header(const std::string& head, const char* name) {
    // The leading CRLF means only a header line can match, never the request line, and the name
    // must start that line; comparison ignores case.
    std::string key = std::string("\r\n") + name + ":";
    for (size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos; at += 2) {
        if (strncasecmp(head.c_str() + at, key.c_str(), key.size()) != 0) continue;
        size_t start = head.find_first_not_of(' ', at + key.size());
        return head.substr(start, head.find("\r\n", start) - start);
    }
    return "";
}

// The first byte of a TLS handshake record.
constexpr char kTlsHandshake = 0x16;

// Reads the head and, when it names a length, the body.  False when the
// client goes, sends too much or starts a TLS handshake (`tls` then set).
bool ReadRequest(int fd, std::string* head, std::string* body, bool* tls) {
    std::string data;
    char chunk[8192];
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos) {
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        // The size limit is checked before appending, so the head may pass kMaxRequestBytes by up
        // to one chunk before the read is refused.
        if (n <= 0 || data.size() > kMaxRequestBytes) return false;
        data.append(chunk, static_cast<size_t>(n));
        *tls = data[0] == kTlsHandshake;
        if (*tls) return false;
    }
    *head = data.substr(0, end + 2);
    *body = data.substr(end + 4);
    // With no Content-Length, atol("") is 0 and no body is read.
    size_t length = static_cast<size_t>(atol(Header(*head, "Content-Length").c_str()));
    if (length > kMaxRequestBytes) return false;
    while (body->size() < length) {
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        body->append(chunk, static_cast<size_t>(n));
    }
    return true;
}

std::string Reply(int status, const std::string& body, bool withLength = true) {
    // Any status other than 200 is given the reason "Not Found".
    std::string text = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") + "\r\n";
    // Without a length the body ends only when the connection closes, which /stream relies on.
    if (withLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return text + "Connection: close\r\n\r\n" + body;
}

std::string BigBody() {
    std::string body(HttpTestServer::kBigBodySize, ' ');
    for (size_t i = 0; i < body.size(); ++i) body[i] = HttpTestServer::BigByte(i);
    return body;
}

}  // namespace

HttpTestServer::HttpTestServer() {
    m_listener = ListenOnLoopback(&m_port);
    if (m_listener >= 0) m_thread = std::thread([this] { Serve(); });
}

HttpTestServer::~HttpTestServer() {
    m_stop = true;
    // The thread is joined before the listener is closed, so Serve never polls a closed
    // descriptor.
    if (m_thread.joinable()) m_thread.join();
    if (m_listener >= 0) close(m_listener);
}

std::string HttpTestServer::Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::string HttpTestServer::RefusedUrl() {
    // A port is bound and released at once, so nothing listens on it afterwards and connecting is
    // refused.
    int port = 0;
    int fd = ListenOnLoopback(&port);
    if (fd >= 0) close(fd);
    return "http://127.0.0.1:" + std::to_string(port);
}

void HttpTestServer::Put(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> hold(m_filesLock);
    m_files[path] = body;
}

void HttpTestServer::Serve() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kLifetimeSeconds);
    while (!m_stop && m_served < kMaxRequests && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{m_listener, POLLIN, 0};
        // The 50 ms poll timeout lets the loop see m_stop and the deadline without blocking in
        // accept.
        if (poll(&waiting, 1, kPollMilliseconds) <= 0) continue;
        int client = accept(m_listener, nullptr, nullptr);
        if (client < 0) continue;
        Answer(client);
        close(client);
        ++m_served;
    }
}

void HttpTestServer::Answer(int client) {
    std::string head;
    std::string body;
    bool tls = false;
    if (!ReadRequest(client, &head, &body, &tls)) {
        if (tls) ++m_tls;
        return;
    }
    std::string line = head.substr(0, head.find("\r\n"));
    // Routes match the start of the request line including the trailing space, so "/hello" does
    // not also match "/hello2".
    auto is = [&line](const char* request) { return line.rfind(request, 0) == 0; };
    if (is("GET /hello ")) {
        SendAll(client, Reply(200, "hello"));
    } else if (is("POST /echo ")) {
        SendAll(client, Reply(200, body));
    } else if (is("POST /type ")) {
        SendAll(client, Reply(200, Header(head, "Content-Type")));
    } else if (is("GET /big ")) {
        SendAll(client, Reply(200, BigBody()));
    } else if (is("GET /stream ")) {
        SendAll(client, Reply(200, BigBody(), false));
    } else if (is("GET /empty ")) {
        SendAll(client, Reply(200, ""));
    } else if (is("GET /slow ")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSlowMilliseconds));
        SendAll(client, Reply(200, "slow"));
    } else if (is("GET /lie ")) {
        // The length promises 1000000000 bytes but only 10 arrive before the connection closes.
        SendAll(client, "HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\nConnection: close\r\n\r\n0123456789");
    } else if (is("GET /agent ")) {
        SendAll(client, Reply(200, Header(head, "User-Agent")));
    } else {
        // The path is the text between the first and second spaces of the request line; the lock
        // is needed because Put runs on the test's thread.
        std::string path = line.substr(line.find(' ') + 1);
        path = path.substr(0, path.find(' '));
        std::lock_guard<std::mutex> hold(m_filesLock);
        auto file = m_files.find(path);
        SendAll(client, file != m_files.end() ? Reply(200, file->second) : Reply(404, "not found"));
    }
}

}  // namespace qmtest
