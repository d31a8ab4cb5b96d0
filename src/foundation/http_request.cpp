#include "foundation/http_request.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "foundation/strings.h"
#include "platform/http_transfer.h"

namespace {

HTTP_REQ_CONTEXT* g_head = nullptr;
int32_t g_nextId = 0;

// An HTTP request: the base record with what its transfer needs.
class HttpRequestRecord : public HTTP_REQ_CONTEXT {
public:
    HttpRequestRecord(const char* url, bool isPost, const char* postBody, HttpCompletion completion,
                      HttpCleanup cleanup, void* argument)
        : HTTP_REQ_CONTEXT(url, 0, completion, cleanup, argument), post(isPost) {
        bufferSize = kHttpBufferSize;
        if (isPost && postBody != nullptr) body = postBody;
    }
    ~HttpRequestRecord() override = default;

    bool post;
    std::string body;  // the whole POST body
};

// The record whose transfer runs, and its transfer; both null when none runs.
HttpRequestRecord* g_served = nullptr;
HttpTransfer* g_transfer = nullptr;

void PrintError(const char* function, const char* text) { dbg_csol.Output("%s: %s\n", function, text); }

// Starts the record's transfer; false (reported) when no worker can be made.
bool StartTransfer(HttpRequestRecord* record) {
    HttpTransferRequest request;
    request.url = record->url;
    request.post = record->post;
    request.body = record->body;
    g_transfer = HttpTransfer_Start(std::move(request));
    if (g_transfer == nullptr) {
        PrintError("Create Http Thread", "the worker thread could not be made");
        record->failed = true;
        record->httpStatus = 0;
        record->state = kHttpStateComplete;
        return false;
    }
    g_served = record;
    record->state = kHttpStateSent;
    return true;
}

int32_t MakeRequest(const char* url, bool post, const char* body, HttpCompletion completion, HttpCleanup cleanup,
                    void* argument) {
    auto* record = new HttpRequestRecord(url, post, body, completion, cleanup, argument);
    if (g_transfer == nullptr) {
        StartTransfer(record);
    } else {
        record->state = post ? kHttpStateWaitingPost : kHttpStateWaitingGet;
    }
    return record->id;
}

// The ended transfer's answer into its record.
void CollectTransfer() {
    HttpTransferResult result;
    HttpTransfer_Finish(g_transfer, &result);
    g_transfer = nullptr;
    HttpRequestRecord* record = g_served;
    g_served = nullptr;
    if (!result.error.empty()) PrintError("HTTP request", result.error.c_str());
    if (record == nullptr) return;
    record->httpStatus = result.httpStatus;
    record->failed = result.failed;
    record->SetReply(result.body.data(), static_cast<int32_t>(result.body.size()));
    record->state = kHttpStateComplete;
}

// The oldest active record waiting for the worker (the last one met from the head).
HttpRequestRecord* OldestWaiting() {
    HTTP_REQ_CONTEXT* found = nullptr;
    for (HTTP_REQ_CONTEXT* r = g_head; r != nullptr; r = r->next) {
        if (r->active && (r->state == kHttpStateWaitingPost || r->state == kHttpStateWaitingGet)) found = r;
    }
    return static_cast<HttpRequestRecord*>(found);
}

}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* requestUrl, int32_t size, HttpCompletion onComplete,
                                   HttpCleanup onCleanup, void* callbackArgument)
    : completion(onComplete), cleanup(onCleanup), argument(callbackArgument), bufferSize(size) {
    if (size > 0) {
        buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(size) + 1));
        if (buffer != nullptr) memset(buffer, 0xFF, static_cast<size_t>(size) + 1);
    }
    url = String_Copy(requestUrl != nullptr ? requestUrl : "");
    id = g_nextId++;
    next = g_head;
    g_head = this;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    free(buffer);
    MEM_FREE(url);
}

void HTTP_REQ_CONTEXT::SetReply(const uint8_t* bytes, int32_t count) {
    free(buffer);
    buffer = static_cast<uint8_t*>(malloc(static_cast<size_t>(count) + 1));
    if (buffer == nullptr) {
        received = 0;
        failed = true;
        return;
    }
    if (count > 0) memcpy(buffer, bytes, static_cast<size_t>(count));
    buffer[count] = 0;
    received = count;
}

HTTP_REQ_CONTEXT* HttpRequests_Head() { return g_head; }

void HttpRequests_Unlink(HTTP_REQ_CONTEXT* request) {
    for (HTTP_REQ_CONTEXT** link = &g_head; *link != nullptr; link = &(*link)->next) {
        if (*link == request) {
            *link = request->next;
            request->next = nullptr;
            return;
        }
    }
}

bool HttpRequests_Contains(const HTTP_REQ_CONTEXT* request) {
    for (const HTTP_REQ_CONTEXT* r = g_head; r != nullptr; r = r->next) {
        if (r == request) return true;
    }
    return false;
}

int32_t HttpRequests_NextId() { return g_nextId; }

void HTTP_RemoveRequest(HTTP_REQ_CONTEXT* request) {
    if (request == nullptr) return;
    // The running transfer writes into its own result, never into the
    // record; the record only loses its answer.
    if (request == g_served) g_served = nullptr;
    HttpRequests_Unlink(request);
    delete request;
}

int32_t HTTP_Get(const char* url, HttpCompletion completion, HttpCleanup cleanup, void* argument) {
    return MakeRequest(url, false, nullptr, completion, cleanup, argument);
}

int32_t HTTP_Post_String(const char* url, const char* body, HttpCompletion completion, HttpCleanup cleanup,
                         void* argument) {
    return MakeRequest(url, true, body, completion, cleanup, argument);
}

void HTTP_Poll() {
    if (g_transfer != nullptr) {
        if (!HttpTransfer_Done(g_transfer)) return;
        CollectTransfer();
    }
    // Workers that cannot be made complete their record as failed at once;
    // the next waiting one is tried in the same poll.
    while (g_transfer == nullptr) {
        HttpRequestRecord* record = OldestWaiting();
        if (record == nullptr) return;
        record->state = kHttpStateCreated;
        StartTransfer(record);
    }
}

void HTTP_Shutdown() {
    if (g_transfer != nullptr) {
        HttpTransfer_Cancel(g_transfer);
        HttpTransferResult discarded;
        HttpTransfer_Finish(g_transfer, &discarded);
        g_transfer = nullptr;
    }
    g_served = nullptr;
    // No event, but what the requests own (a URL sprite's load record) is freed.
    while (HTTP_REQ_CONTEXT* request = g_head) {
        HttpRequests_Unlink(request);
        if (request->cleanup != nullptr) request->cleanup(request);
        delete request;
    }
}
