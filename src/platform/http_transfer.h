#pragma once
// One HTTP transfer (GET, or POST of a form body) on libcurl, run on a worker
// thread of its own.  The main thread starts it, looks now and then whether it
// has ended, and then takes its result; between the two the worker alone
// touches the transfer, and it allocates only from the C heap.
//
// What every transfer does:
//   - the user agent "Quillmark HTTP";
//   - only http:// and https:// URLs, redirects included (up to
//     kHttpMaxRedirects); TLS is chosen by the scheme, with the peer's
//     certificate and host name verified;
//   - POST sends the whole body with "Content-Type:
//     application/x-www-form-urlencoded";
//   - the reply body is kept whole up to kHttpMaxReplyBytes; a longer reply,
//     whatever its Content-Length says, ends the transfer as failed.
#include <cstdint>
#include <string>
#include <vector>

// A reply larger than this is refused (the transfer fails) rather than held.
constexpr int64_t kHttpMaxReplyBytes = int64_t{256} * 1024 * 1024;
constexpr long kHttpMaxRedirects = 10;
// A connection that is not made within this time fails.
constexpr long kHttpConnectTimeoutSeconds = 30;
// A transfer that moves less than one byte a second for this long fails.
constexpr long kHttpStallSeconds = 60;

struct HttpTransferRequest {
    std::string url;
    bool post = false;
    std::string body;  // sent only by POST
};

struct HttpTransferResult {
    bool failed = false;     // no complete answer (connection, TLS, read, size, cancel)
    int32_t httpStatus = 0;  // the answer's status code; 0 when none came
    std::vector<uint8_t> body;
    std::string error;       // what failed, for the debug console
};

struct HttpTransfer;

// Starts the transfer on a new worker thread; null when the thread cannot be
// made.  Called on the main thread only.
HttpTransfer* HttpTransfer_Start(HttpTransferRequest request);
// True once the worker has ended (its result is then complete).
bool HttpTransfer_Done(const HttpTransfer* transfer);
// Asks the worker to give up early; it then ends soon, as failed.
void HttpTransfer_Cancel(HttpTransfer* transfer);
// Waits for the worker, moves its result into `out` and frees the transfer.
void HttpTransfer_Finish(HttpTransfer* transfer, HttpTransferResult* out);
