/*
 * Runs each HttpTransfer on its own std::thread. HttpTransfer_Start moves the request into a heap
 * object and starts Run, which drives libcurl, lets OnBody collect the reply and OnProgress watch
 * the cancel flag, and sets done at the end. The main thread polls done, may set cancelled, and
 * must end with HttpTransfer_Finish, which joins the worker, moves the result out and deletes the
 * object.
 */
#include "platform/http_transfer.h"

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

// The worker alone writes result; the main thread reads it only in HttpTransfer_Finish, after the
// join.
struct HttpTransfer {
    HttpTransferRequest request;
    HttpTransferResult result;
    // Stored by Run only after result is complete and the handle is freed.
    std::atomic<bool> done{false};
    // Set by the main thread and read by OnProgress while the transfer runs.
    std::atomic<bool> cancelled{false};
    std::thread worker;
};

namespace {

constexpr const char* kUserAgent = "Quillmark HTTP";
constexpr const char* kFormHeader = "Content-Type: application/x-www-form-urlencoded";
constexpr const char* kAllowedProtocols = "http,https";

// libcurl's global set-up is not thread-safe: it runs once, on the main
// thread, before the first worker starts.
void GlobalInitOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<HttpTransfer*>(user);
    size_t bytes = size * count;
    std::vector<uint8_t>& body = transfer->result.body;
    // Checked before appending, so a chunk that would cross the limit is refused whole: with 10
    // bytes left, a 16-byte chunk keeps none of its bytes.
    if (static_cast<int64_t>(body.size() + bytes) > kHttpMaxReplyBytes) {
        // This reason survives the write error, since Run fills error only while it is still
        // empty.
        transfer->result.error = "reply larger than the limit";
        return 0;  // libcurl then ends the transfer with a write error
    }
    body.insert(body.end(), data, data + bytes);
    return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero answer makes libcurl abort the transfer, and Run then reports it as failed.
    return static_cast<HttpTransfer*>(user)->cancelled.load() ? 1 : 0;
}

void Configure(CURL* curl, HttpTransfer* transfer, curl_slist* headers) {
    const HttpTransferRequest& request = transfer->request;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kHttpMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // a worker thread must not take signals
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kHttpConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kHttpStallSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, transfer);
    // The progress callback runs only with progress turned on; without it a cancel would never be
    // seen.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, transfer);
    if (request.post) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl reads the body in place from request.body, which lives in the transfer until
        // Finish. The explicit size means the bytes after a NUL are sent too.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // The header list must outlive curl_easy_perform; Run frees it only afterwards.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    }
}

void Run(HttpTransfer* transfer) {
    HttpTransferResult& result = transfer->result;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        result.failed = true;
        result.error = "curl_easy_init failed";
        transfer->done.store(true);
        return;
    }
    curl_slist* headers = transfer->request.post ? curl_slist_append(nullptr, kFormHeader) : nullptr;
    Configure(curl, transfer, headers);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    // libcurl reports 0 here when no response came, so httpStatus is 0 then.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.httpStatus = static_cast<int32_t>(status);
    if (code != CURLE_OK) {
        result.failed = true;
        // Keeps a reason set earlier by OnBody rather than libcurl's generic write error.
        if (result.error.empty()) result.error = curl_easy_strerror(code);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    transfer->done.store(true);
}

}  // namespace

HttpTransfer* HttpTransfer_Start(HttpTransferRequest request) {
    GlobalInitOnce();
    auto* transfer = new HttpTransfer;
    transfer->request = std::move(request);
    try {
        // std::thread throws std::system_error when no thread can be made; the transfer is then
        // freed and null is returned.
        transfer->worker = std::thread(Run, transfer);
    } catch (const std::system_error&) {
        delete transfer;
        return nullptr;
    }
    return transfer;
}

bool HttpTransfer_Done(const HttpTransfer* transfer) { return transfer->done.load(); }

void HttpTransfer_Cancel(HttpTransfer* transfer) { transfer->cancelled.store(true); }

void HttpTransfer_Finish(HttpTransfer* transfer, HttpTransferResult* out) {
    if (transfer->worker.joinable()) transfer->worker.join();
    *out = std::move(transfer->result);
    delete transfer;
}
