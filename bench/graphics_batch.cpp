// Textured quads per second through the vertex batch into the screen
// texture, against SDL2's own renderer (SDL_RenderGeometry) drawing the same
// quads with the same texture and blending into a target texture of the
// same size.  Headless: run with SDL_VIDEODRIVER=offscreen.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "foundation/memory_manager.h"
#include "graphics/gr_core.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// A 64 x 64 texture is drawn onto 32 x 32 quads, and the texture coordinates 0 to 1 cover the
// whole texture.
constexpr int kTextureSide = 64;
constexpr int kQuadSide = 32;
constexpr int kQuadsPerIteration = 10000;

struct Quad {
    float x, y;
    uint32_t colour;
};

// Positions and colours come from a linear congruential step mod 2^32 with a fixed seed, so both
// benchmarks draw the same quads on every run; the low eight bits are dropped.
std::vector<Quad> MakeQuads()
{
    std::vector<Quad> quads(kQuadsPerIteration);
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (Quad& q : quads) {
        // x in 0 to 607 and y in 0 to 447 keep each 32-pixel quad inside the 640 x 480 screen.
        q.x = float(next() % (kScreenWidth - kQuadSide));
        q.y = float(next() % (kScreenHeight - kQuadSide));
        // The top byte is fixed at 0x80, which the SDL side turns into the alpha of its colour;
        // the low three bytes are random.
        q.colour = 0x80000000u | (next() & 0xFFFFFF);
    }
    return quads;
}

std::vector<uint32_t> MakeTexels()
{
    std::vector<uint32_t> texels(kTextureSide * kTextureSide);
    // Bit 3 of row + index chooses one of two colours per texel; for example, index 8 in row 0
    // gives 8 & 8 = 8, the white texel, and index 0 gives the other.
    for (int i = 0; i < kTextureSide * kTextureSide; ++i) texels[i] = ((i / kTextureSide + i) & 8) ? 0xFFFFFFFFu : 0xC0406080u;
    return texels;
}

SDL_Window* MakeWindow()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    return SDL_CreateWindow("bench", 0, 0, kScreenWidth, kScreenHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

// The layout written into each allocation: position, packed colour, then texture coordinates.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

void BM_BatchQuads(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* window = MakeWindow();
    if (window == nullptr || !GR_D3D_Init(window, kScreenWidth, kScreenHeight, 0)) {
        state.SkipWithError("no device");
        return;
    }
    const std::vector<uint32_t> texels = MakeTexels();
    // The size is given in bytes: 64 x 64 x 4 = 16,384.
    const int id = GR_Texture_Create_From_Pixels(texels.data(), int(texels.size() * 4), kTextureSide, kTextureSide);
    DeviceTexture* texture = GR_Texture_Get_Device(id);
    const std::vector<Quad> quads = MakeQuads();
    GR_SetBlendMode(kBlendModeNormal);
    // One frame is started before timing and finished only after it, so every iteration draws into
    // that frame.
    GR_D3D_Start_Frame();
    for (auto _ : state) {
        for (const Quad& q : quads) {
            // Each quad takes 6 vertices, two triangles sharing the edge from (x2, y) to (x, y2).
            auto* v = static_cast<Vertex*>(Graphics::AllocVerts(4, texture, sizeof(Vertex), 6));
            const float x2 = q.x + kQuadSide, y2 = q.y + kQuadSide;
            v[0] = {q.x, q.y, 0, q.colour, 0, 0};
            v[1] = {x2, q.y, 0, q.colour, 1, 0};
            v[2] = {q.x, y2, 0, q.colour, 0, 1};
            v[3] = {x2, q.y, 0, q.colour, 1, 0};
            v[4] = {x2, y2, 0, q.colour, 1, 1};
            v[5] = {q.x, y2, 0, q.colour, 0, 1};
        }
        // Reading a pixel back waits until every quad is drawn.
        MemoryManager::Free(Graphics::ReadScreenPixels(kScreenWidth, kScreenHeight, 0, 0, 1, 1));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuadsPerIteration);
    GR_D3D_Finish_Frame(false);
    Graphics::FreeScreen();
    GR_Texture_Free_All();
    Graphics::Shutdown();
    SDL_DestroyWindow(window);
}

void BM_SdlRenderGeometry(benchmark::State& state)
{
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    // This window has no SDL_WINDOW_OPENGL flag. The renderer picks its own backend, and that
    // backend's name becomes the run's label.
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, kScreenWidth, kScreenHeight, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (renderer == nullptr) {
        state.SkipWithError("no SDL renderer");
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    state.SetLabel(info.name);
    const std::vector<uint32_t> texels = MakeTexels();
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kTextureSide,
                                             kTextureSide);
    SDL_UpdateTexture(texture, nullptr, texels.data(), kTextureSide * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kScreenWidth,
                                            kScreenHeight);
    // Drawing goes into a texture the size of the screen rather than into the window, matching the
    // batch side's screen texture.
    SDL_SetRenderTarget(renderer, target);
    const std::vector<Quad> quads = MakeQuads();
    // The geometry is built once, outside the timed loop, so the SDL side is timed only on
    // submitting and drawing it.
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    for (size_t i = 0; i < quads.size(); ++i) {
        const Quad& q = quads[i];
        // SDL_Color takes bytes in r, g, b, a order, taken from the packed colour with the top
        // byte as alpha; 0x80AABBCC gives r 0xAA, g 0xBB, b 0xCC, a 0x80.
        const SDL_Color c = {uint8_t(q.colour >> 16), uint8_t(q.colour >> 8), uint8_t(q.colour), uint8_t(q.colour >> 24)};
        const float x2 = q.x + kQuadSide, y2 = q.y + kQuadSide;
        vertices.push_back({{q.x, q.y}, c, {0, 0}});
        vertices.push_back({{x2, q.y}, c, {1, 0}});
        vertices.push_back({{x2, y2}, c, {1, 1}});
        vertices.push_back({{q.x, y2}, c, {0, 1}});
        const int base = int(i * 4);
        // Each quad has four vertices and six indices; 0, 1, 3 and 1, 2, 3 make the same two
        // triangles as the batch side's six vertices.
        for (int k : {0, 1, 3, 1, 2, 3}) indices.push_back(base + k);
    }
    for (auto _ : state) {
        SDL_RenderGeometry(renderer, texture, vertices.data(), int(vertices.size()), indices.data(), int(indices.size()));
        uint32_t pixel = 0;
        const SDL_Rect one = {0, 0, 1, 1};
        // Reading one pixel back from the target makes the call wait until the geometry is drawn,
        // as on the batch side.
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuadsPerIteration);
    SDL_DestroyTexture(target);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

// The drawing runs on the renderer's own threads: wall time is what counts.
// Each runs five times; the ratio compares the best runs, which a busy
// machine disturbs least.
constexpr int kRepetitions = 5;
BENCHMARK(BM_BatchQuads)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_SdlRenderGeometry)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

// Keeps every run's quads per second so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            auto found = run.counters.find("items_per_second");
            if (found == run.counters.end()) continue;
            // Entries are keyed by function name, so all five repetitions share one entry, which
            // keeps the highest rate; operator[] starts it at 0.0.
            double& best = rates[run.run_name.function_name];
            if (found->second > best) best = found->second;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a video driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] gives 0.0 for a benchmark that did not run, and the test below then prints no
    // ratio.
    const double batch = reporter.rates["BM_BatchQuads"], sdl = reporter.rates["BM_SdlRenderGeometry"];
    if (batch > 0.0 && sdl > 0.0) {
        std::printf("best runs: batch %.0f quads/s, SDL_RenderGeometry %.0f quads/s, ratio %.2f (target at least 1.0)\n", batch,
                    sdl, batch / sdl);
    }
    SDL_Quit();
    benchmark::Shutdown();
    return 0;
}
