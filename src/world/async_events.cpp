// The step's asynchronous-results stage: in-app purchase results, then the
// shared request list (HTTP answers, sprites from a URL, asynchronous
// dialogs), each complete record delivered once as an asynchronous Other
// event with its ds_map in async_load.
#include <vector>

#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "foundation/http_request.h"
#include "resources/event_table.h"
#include "script/builtin_vars.h"
#include "services/platform_services.h"
#include "world/step.h"

namespace {

// Asynchronous Other events that a completion may answer.
constexpr int32_t kFirstAsyncEvent = 60;
constexpr int32_t kLastAsyncEvent = 64;

void Deliver(HTTP_REQ_CONTEXT* request) {
    HttpRequests_Unlink(request);
    g_AsyncLoad = -1;
    int32_t event = -1;
    if (request->completion != nullptr) event = request->completion(request, request->argument, &g_AsyncLoad);
    if (event >= kFirstAsyncEvent && event <= kLastAsyncEvent) Step_EventPass(EVENT_OTHER, event);
    if (g_AsyncLoad >= 0) DsMaps().Destroy(g_AsyncLoad);
    g_AsyncLoad = -1;
    if (request->cleanup != nullptr) request->cleanup(request);
    delete request;
}

}  // namespace

void HandleAsyncEvents() {
    IAP_DispatchEvents();
    HTTP_Poll();
    // The complete records are taken first: the events may make new requests
    // (pushed at the head) while the list is delivered, and those wait for
    // the next step.
    std::vector<HTTP_REQ_CONTEXT*> complete;
    for (HTTP_REQ_CONTEXT* r = HttpRequests_Head(); r != nullptr; r = r->next) {
        if (r->active && r->state == kHttpStateComplete) complete.push_back(r);
    }
    for (HTTP_REQ_CONTEXT* request : complete) {
        if (HttpRequests_Contains(request)) Deliver(request);
    }
}
