// http_get and http_post_string: requests on the shared request list, each
// answered later by the asynchronous Other event 62 with a ds_map in
// async_load ("id", "url", "result", "http_status", "status").
#include <cstring>

#include "builtins/function_file.h"
#include "foundation/ds_map.h"
#include "foundation/http_request.h"
#include "resources/sprite_table.h"
#include "script/function_table.h"

namespace {

constexpr int32_t kHttpEvent = 62;
constexpr char kHttpPrefix[] = "http://";
constexpr char kHttpsPrefix[] = "https://";

// The scheme is compared exactly: "HTTP://" is refused.
bool IsHttpUrl(const char* url) {
    return strncmp(url, kHttpPrefix, sizeof kHttpPrefix - 1) == 0 ||
           strncmp(url, kHttpsPrefix, sizeof kHttpsPrefix - 1) == 0;
}

const char* UrlArgument(int32_t argc, const ScriptValue* args) {
    if (argc < 1 || args[0].kind != VALUE_STRING) return nullptr;
    const char* url = ScriptValue_Text(&args[0]);
    return IsHttpUrl(url) ? url : nullptr;
}

void F_HttpGet(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ScriptValue_SetReal(result, -1);
    if (const char* url = UrlArgument(argc, args)) ScriptValue_SetReal(result, HTTP_Get(url, Http_OnComplete, nullptr, nullptr));
}

void F_HttpPostString(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args) {
    ScriptValue_SetReal(result, -1);
    const char* url = UrlArgument(argc, args);
    if (url == nullptr) return;
    const char* body = argc > 1 && args[1].kind == VALUE_STRING ? ScriptValue_Text(&args[1]) : "";
    ScriptValue_SetReal(result, HTTP_Post_String(url, body, Http_OnComplete, nullptr, nullptr));
}

// Sprites from a URL: the answer goes to the sprite table, which builds the
// map of event 60; the load record belongs to the request until its cleanup.
int32_t SpriteUrl_OnComplete(HTTP_REQ_CONTEXT* request, void* argument, int32_t* asyncMap) {
    bool answered = !request->failed && request->buffer != nullptr;
    return Sprite_OnUrlLoaded(request->url, static_cast<const SpriteUrlLoad*>(argument),
                              answered ? request->buffer : nullptr, answered ? request->received : 0, asyncMap);
}

void SpriteUrl_Cleanup(HTTP_REQ_CONTEXT* request) { Sprite_OnUrlFree(static_cast<SpriteUrlLoad*>(request->argument)); }

bool SpriteUrl_Request(const char* url, SpriteUrlLoad* record) {
    HTTP_Get(url, SpriteUrl_OnComplete, SpriteUrl_Cleanup, record);
    return true;
}

}  // namespace

// The answer as text ends at its first zero byte, as every script string does.
// A failed transfer reports status -1 even when part of a body came.
int32_t Http_OnComplete(HTTP_REQ_CONTEXT* request, void* argument, int32_t* asyncMap) {
    (void)argument;
    const char* body = request->buffer != nullptr ? reinterpret_cast<const char*>(request->buffer) : "";
    double status = request->failed || request->received <= 0 ? -1 : 0;
    *asyncMap = DsMap_CreateWith({{"id", static_cast<double>(request->id), nullptr},
                                  {"url", 0, request->url},
                                  {"result", 0, body},
                                  {"http_status", static_cast<double>(request->httpStatus), nullptr},
                                  {"status", status, nullptr}});
    return kHttpEvent;
}

void InitHttpFunctions() {
    Sprite_SetUrlRequester(SpriteUrl_Request);
    Function_Add("http_get", F_HttpGet, 1);
    Function_Add("http_post_string", F_HttpPostString, 2);
}
