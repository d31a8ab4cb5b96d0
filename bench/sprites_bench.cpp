// Sprite frames per second: N sprites drawn through the vertex batch in each
// frame, headless (SDL_VIDEODRIVER=offscreen).  Two paths: game-file sprites
// (texture-page entries on one page, turned and scaled: triangle lists that
// join one batch) and run-time sprites (a texture of their own, drawn as
// fans, which the batch never merges).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "foundation/memory_manager.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"
#include "resources/sprite.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kPageSide = 256;
constexpr int kFrameSide = 32;
// Eight frames of 32 x 32 on a 256 x 256 page, laid out four across and two down at a stride of
// 64.
constexpr int kFramesOnPage = 8;

struct Placement {
    float x, y, angle, scale;
    int frame;
};

std::vector<Placement> MakePlacements(int count)
{
    std::vector<Placement> out(static_cast<size_t>(count));
    uint32_t seed = 12345;
    // The seed is fixed, so every run and both benchmarks draw the same placements; next returns
    // the top 24 bits of the state.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (Placement& p : out)
        p = {float(next() % kScreenWidth), float(next() % kScreenHeight), float(next() % 360) * 0.0174533f,
             0.5f + float(next() % 100) / 100.0f, int(next() % kFramesOnPage)};
    return out;
}

std::vector<uint32_t> MakeTexels(int side)
{
    std::vector<uint32_t> texels(size_t(side) * side);
    // One of two colours is chosen by bit 3 of row + index, where row = i / side.
    for (int i = 0; i < side * side; ++i) texels[i] = ((i / side + i) & 8) ? 0xFFFFFFFFu : 0xC0406080u;
    return texels;
}

class Device {
public:
    Device()
    {
        // The last argument, 0, keeps any SDL_VIDEODRIVER already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("bench", 0, 0, kScreenWidth, kScreenHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        // Ok is true only when both the window and the graphics layer's initialisation succeed.
        ok_ = window_ != nullptr && GR_D3D_Init(window_, kScreenWidth, kScreenHeight, 0);
        GR_SetBlendMode(kBlendModeNormal);
        GR_Set_View_Cull_Rect(0, 0, kScreenWidth, kScreenHeight);
    }
    // A device is made for each benchmark run, and its destructor frees the screen and every
    // texture, so the next run starts with none.
    ~Device()
    {
        Graphics::FreeScreen();
        GR_Texture_Free_All();
        Graphics::Shutdown();
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Ok() const { return ok_; }

private:
    SDL_Window* window_ = nullptr;
    bool ok_ = false;
};

// One frame: open, clear, draw, close; a pixel read waits for the device.
template <typename Draw>
void RunFrames(benchmark::State& state, Draw draw)
{
    for (auto _ : state) {
        GR_D3D_Start_Frame();
        GR_Draw_Clear_Alpha(0, 1.0f);
        draw();
        GR_D3D_Finish_Frame(false);
        // Reading one pixel makes the frame's drawing finish before the iteration ends, and the
        // copy is freed at once.
        MemoryManager::Free(Graphics::ReadScreenPixels(kScreenWidth, kScreenHeight, 0, 0, 1, 1));
    }
    // kIsRate divides the iteration count by the elapsed time, which gives frames per second.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The items are sprites, 1000 or 10000 per frame.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_GameFileSprites(benchmark::State& state)
{
    Device device;
    if (!device.Ok()) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<uint32_t> texels = MakeTexels(kPageSide);
    // The byte size is 65536 texels * 4 = 262144.
    const int page = GR_Texture_Create_From_Pixels(texels.data(), int(texels.size() * 4), kPageSide, kPageSide);
    std::vector<TexturePageEntry> entries;
    for (int i = 0; i < kFramesOnPage; ++i) {
        // Frame i sits at column (i % 4) * 64 and row (i / 4) * 64, so frame 5 is at (64, 64).
        const int16_t x = int16_t((i % 4) * kFrameSide * 2), y = int16_t((i / 4) * kFrameSide * 2);
        entries.push_back({x, y, kFrameSide, kFrameSide, 0, 0, kFrameSide, kFrameSide, kFrameSide, kFrameSide,
                           int16_t(page)});
    }
    const std::vector<Placement> placements = MakePlacements(int(state.range(0)));
    RunFrames(state, [&]() {
        for (const Placement& p : placements)
            GR_TPE_Draw_Ext(&entries[p.frame], 16, 16, p.x, p.y, p.scale, p.scale, p.angle, 0xFFFFFF, 1);
    });
}

void BM_RuntimeSprites(benchmark::State& state)
{
    Device device;
    if (!device.Ok()) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<uint32_t> strip = MakeTexels(kFrameSide * kFramesOnPage);
    // The first 32 rows of a pattern 256 texels wide form a 256 x 32 strip that holds the eight
    // frames side by side.
    std::vector<uint32_t> pixels(strip.begin(), strip.begin() + kFrameSide * kFramesOnPage * kFrameSide);
    CSprite sprite;
    sprite.LoadFromPixels(pixels.data(), kFrameSide * kFramesOnPage, kFrameSide, kFramesOnPage, false, false, 16, 16,
                          true);
    const std::vector<Placement> placements = MakePlacements(int(state.range(0)));
    RunFrames(state, [&]() {
        for (const Placement& p : placements)
            sprite.Draw(p.frame, p.x, p.y, p.scale, p.scale, p.angle * 57.29578f, 0xFFFFFF, 1);
    });
}

// Real time is used because each frame waits for the device.
BENCHMARK(BM_GameFileSprites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RuntimeSprites)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
