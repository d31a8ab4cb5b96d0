/*
 * Keeps one debug window in the global g_debug: an SDL window with its own OpenGL context and its
 * own Dear ImGui context, apart from any ImGui context the game uses. Open builds all three and
 * registers HandleEvent with the message pump, and Close removes the handler and tears them down.
 * A frame is BeginFrame, the caller's ImGui calls, then EndFrame. BeginFrame saves the current GL
 * context and EndFrame restores it, so the two must pair. Open and Close save and restore the
 * caller's GL context the same way around their work.
 */
#include "platform/debug_window.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "platform/message_pump.h"

namespace {

constexpr const char* kGLSLVersion = "#version 330 core";

struct DebugWindowState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    ImGuiContext* imgui = nullptr;
    // Set only by the window's close event and cleared by TakeCloseRequest or a new Open.
    bool closeRequested = false;
    // The context current before a frame (the game's), put back after it.
    SDL_Window* savedWindow = nullptr;
    SDL_GLContext savedContext = nullptr;
};

DebugWindowState g_debug;

// Only event kinds that carry a window id can belong to this window; every other kind stays with
// the game.
bool OwnsEvent(const SDL_Event& event) {
    Uint32 id = SDL_GetWindowID(g_debug.window);
    switch (event.type) {
        case SDL_WINDOWEVENT: return event.window.windowID == id;
        case SDL_KEYDOWN:
        case SDL_KEYUP: return event.key.windowID == id;
        case SDL_TEXTINPUT: return event.text.windowID == id;
        case SDL_TEXTEDITING: return event.edit.windowID == id;
        case SDL_MOUSEMOTION: return event.motion.windowID == id;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: return event.button.windowID == id;
        case SDL_MOUSEWHEEL: return event.wheel.windowID == id;
        default: return false;
    }
}

// True tells the pump the event was taken. The close event only sets the flag and is not passed to
// ImGui; the window stays open until the game calls Close.
bool HandleEvent(const void* sdlEvent) {
    if (g_debug.window == nullptr) return false;
    const SDL_Event& event = *static_cast<const SDL_Event*>(sdlEvent);
    if (!OwnsEvent(event)) return false;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        g_debug.closeRequested = true;
        return true;
    }
    // The game's ImGui context is swapped out only for this call, so its state is untouched.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(g_debug.imgui);
    ImGui_ImplSDL2_ProcessEvent(&event);
    ImGui::SetCurrentContext(previous);
    return true;
}

void SaveCurrent() {
    g_debug.savedWindow = SDL_GL_GetCurrentWindow();
    g_debug.savedContext = SDL_GL_GetCurrentContext();
}

void RestoreCurrent() {
    if (g_debug.savedContext != nullptr) SDL_GL_MakeCurrent(g_debug.savedWindow, g_debug.savedContext);
}

}  // namespace

bool DebugWindow_Open(const char* title, int width, int height) {
    if (g_debug.window != nullptr) return true;
    // SDL video must already be started by the game; the window does not start it.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    // Creating a GL context makes it current, so the game's context is saved first.
    SaveCurrent();
    g_debug.window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                      SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (g_debug.window == nullptr) return false;
    g_debug.context = SDL_GL_CreateContext(g_debug.window);
    if (g_debug.context == nullptr) {
        SDL_DestroyWindow(g_debug.window);
        g_debug.window = nullptr;
        RestoreCurrent();
        return false;
    }
    SDL_GL_MakeCurrent(g_debug.window, g_debug.context);
    IMGUI_CHECKVERSION();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    g_debug.imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(g_debug.imgui);
    ImGuiIO& io = ImGui::GetIO();
    // The layout lives in the runtime's own "Debug.ini", not in imgui.ini.
    io.IniFilename = nullptr;
    // No ImGui log file is written either.
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(g_debug.window, g_debug.context);
    ImGui_ImplOpenGL3_Init(kGLSLVersion);
    // The game's ImGui context, or none, is current again on return.
    ImGui::SetCurrentContext(previous);
    // The handler is registered only after setup, so no event reaches a half-built ImGui context.
    Platform_SetSecondWindowHandler(HandleEvent);
    g_debug.closeRequested = false;
    RestoreCurrent();
    return true;
}

void DebugWindow_Close() {
    if (g_debug.window == nullptr) return;
    // The handler goes first so no event reaches HandleEvent while the contexts are torn down.
    Platform_SetSecondWindowHandler(nullptr);
    SaveCurrent();
    // The ImGui OpenGL backend frees GL objects, so the window's context must be current for its
    // Shutdown.
    SDL_GL_MakeCurrent(g_debug.window, g_debug.context);
    ImGui::SetCurrentContext(g_debug.imgui);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(g_debug.imgui);
    // After this no ImGui context is current.
    ImGui::SetCurrentContext(nullptr);
    SDL_GL_DeleteContext(g_debug.context);
    SDL_DestroyWindow(g_debug.window);
    RestoreCurrent();
    // Resetting the whole state clears the window, both contexts and the close flag, so IsOpen
    // turns false and a later Open starts fresh.
    g_debug = DebugWindowState();
}

bool DebugWindow_IsOpen() { return g_debug.window != nullptr; }

bool DebugWindow_BeginFrame() {
    // EndFrame is meant to follow only a BeginFrame that returned true, since it uses the context
    // saved here.
    if (g_debug.window == nullptr) return false;
    SaveCurrent();
    SDL_GL_MakeCurrent(g_debug.window, g_debug.context);
    ImGui::SetCurrentContext(g_debug.imgui);
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    return true;
}

void DebugWindow_EndFrame() {
    ImGui::Render();
    int width = 0, height = 0;
    // Drawable size in pixels, which can exceed the window size on high-DPI displays, so the
    // viewport covers the whole surface.
    SDL_GL_GetDrawableSize(g_debug.window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.12f, 0.12f, 0.14f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    SDL_GL_SwapWindow(g_debug.window);
    RestoreCurrent();
}

bool DebugWindow_TakeCloseRequest() {
    bool requested = g_debug.closeRequested;
    g_debug.closeRequested = false;
    return requested;
}

bool DebugWindow_CloseRequested() { return g_debug.closeRequested; }

void DebugWindow_Show(bool show) {
    if (g_debug.window == nullptr) return;
    if (show)
        SDL_ShowWindow(g_debug.window);
    else
        SDL_HideWindow(g_debug.window);
}

// A closed window reports the empty rectangle 0, 0, 0, 0.
void DebugWindow_GetRect(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
    int x = 0, y = 0, w = 0, h = 0;
    if (g_debug.window != nullptr) {
        SDL_GetWindowPosition(g_debug.window, &x, &y);
        SDL_GetWindowSize(g_debug.window, &w, &h);
    }
    *left = x;
    *top = y;
    *right = x + w;
    *bottom = y + h;
}

void DebugWindow_SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // An empty or inverted rectangle is ignored.
    if (g_debug.window == nullptr || right <= left || bottom <= top) return;
    // Sizes past an int's range are no size at all.
    const int64_t width = int64_t{right} - left, height = int64_t{bottom} - top;
    // left -2147483648 with right 2147483647 gives a width of 4294967295, past INT32_MAX, so
    // nothing changes.
    if (width > INT32_MAX || height > INT32_MAX) return;
    SDL_SetWindowPosition(g_debug.window, left, top);
    SDL_SetWindowSize(g_debug.window, static_cast<int>(width), static_cast<int>(height));
}
