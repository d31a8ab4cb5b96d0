/*
 * Keeps one context buffer and an installed flag shared by the three entry points. Installing
 * hands ReportRefusal to the engine, which then reports each refusal as the failed condition
 * followed by the current context, as a non-fatal error.
 */
#include "world/physics_assert.h"

#include <cstdio>
#include <cstring>

#include "platform/physics_engine.h"
#include "script/error_report.h"

namespace {

constexpr size_t kContextSize = 512;
char g_context[kContextSize] = {};
bool g_installed = false;

void ReportRefusal(const char* condition) {
    char message[kContextSize + 256];
    snprintf(message, sizeof message, "%s %s", condition, g_context);
    Error_Show_Action(message, false);
}

}  // namespace

void Physics_InstallAssertHook() {
    g_context[0] = '\0';
    g_installed = true;
    PhysicsEngine_SetRefusalHandler(ReportRefusal);
}

void Physics_SetAssertContext(const char* text) {
    if (!g_installed) return;
    // A null text empties the context; a longer text is cut to fit the buffer.
    snprintf(g_context, sizeof g_context, "%s", text != nullptr ? text : "");
}

void Physics_RemoveAssertHook() {
    g_installed = false;
    g_context[0] = '\0';
    PhysicsEngine_SetRefusalHandler(nullptr);
}
