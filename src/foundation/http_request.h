#pragma once
// The list of pending asynchronous requests that HTTP requests, sprites loaded
// from a URL and the asynchronous dialogs share, and HTTP GET and POST on a
// worker thread.
//
// A request is a record on one list, pushed at the head (so a walk from the
// head meets the newest first).  At most one HTTP transfer runs at a time;
// further HTTP requests wait in the list and the poll that the step runs
// starts them, oldest first.  A record in state kHttpStateComplete is handed
// to the asynchronous-event stage of the step, which unlinks it, calls its
// completion callback (the callback builds a ds_map and answers an event
// number), raises that event, destroys the map, calls the cleanup callback and
// deletes the record.
//
// Every HTTP request ends complete: a failed transfer (refused connection,
// TLS error, broken read, reply over the size limit) completes with `failed`
// set, so the game hears of it instead of waiting forever.  The list is
// touched only by the main thread.
#include <cstdint>

class HTTP_REQ_CONTEXT;

// Called on the main thread for a complete record: builds what the event
// needs, stores a ds_map id (or leaves -1) through asyncMap and answers the
// event number (60..64 raise an asynchronous Other event; others nothing).
using HttpCompletion = int32_t (*)(HTTP_REQ_CONTEXT* request, void* argument, int32_t* asyncMap);
// Called after the completion, before the record is deleted; may be null.
using HttpCleanup = void (*)(HTTP_REQ_CONTEXT* request);

enum : int32_t {
    kHttpStateCreated = 1,      // made, or started by the poll
    kHttpStateSent = 5,         // the transfer runs
    kHttpStateComplete = 7,     // the answer is in the buffer (dialogs set it themselves)
    kHttpStateWaitingPost = 8,  // waits for the running transfer to end
    kHttpStateWaitingGet = 9,
};

// The reply buffer size that HTTP records are made with; replies are not
// bounded by it (the buffer is replaced by the whole reply).
constexpr int32_t kHttpBufferSize = 131072;

class HTTP_REQ_CONTEXT {
public:
    // Allocates a buffer of `bufferSize` bytes filled with 0xFF when the size
    // is above 0 (C heap), pushes the record on the list, takes the next id.
    HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, HttpCompletion completion, HttpCleanup cleanup,
                     void* argument);
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    // Replaces the buffer by a copy of the bytes with a zero after them
    // (the zero not counted in `received`).
    void SetReply(const uint8_t* bytes, int32_t count);

    HTTP_REQ_CONTEXT* next = nullptr;
    uint8_t active = 1;  // only active records are started or completed
    int32_t state = kHttpStateCreated;
    HttpCompletion completion;
    HttpCleanup cleanup;
    void* argument;
    char* url;               // memory manager
    int32_t id;
    int32_t httpStatus = 200;
    uint8_t* buffer = nullptr;  // C heap; after a transfer: the reply and a zero byte
    int32_t bufferSize;
    int32_t received = 0;       // reply bytes in the buffer
    bool failed = false;        // the transfer did not complete: report it as failed
};

// The newest record, or null.
HTTP_REQ_CONTEXT* HttpRequests_Head();
// Takes the record off the list (it is not deleted).
void HttpRequests_Unlink(HTTP_REQ_CONTEXT* request);
// True while the record is on the list.
bool HttpRequests_Contains(const HTTP_REQ_CONTEXT* request);
// The id that the next record takes (ids start at 0 and rise by 1).
int32_t HttpRequests_NextId();
// Unlinks and deletes the record, without an event.
void HTTP_RemoveRequest(HTTP_REQ_CONTEXT* request);

// Makes an HTTP request record and starts its transfer, or queues it when one
// runs.  The answer is the request's id.
int32_t HTTP_Get(const char* url, HttpCompletion completion, HttpCleanup cleanup, void* argument);
int32_t HTTP_Post_String(const char* url, const char* body, HttpCompletion completion, HttpCleanup cleanup,
                         void* argument);

// Once per step, before complete records are handled: an ended transfer's
// answer goes into its record (state complete), and the oldest waiting
// request starts when no transfer runs.
void HTTP_Poll();

// Stops a running transfer, waits for it and deletes every record without an
// event, after its cleanup callback (game end).
void HTTP_Shutdown();
