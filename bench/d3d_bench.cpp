// 3-D drawing per frame, headless (SDL_VIDEODRIVER=offscreen): a model of
// 100,000 triangles drawn from its recording, lit and unlit, and 10,000
// small lit blocks drawn as shapes, against the raw rate of the model's
// triangles written straight into the vertex batch (unlit).  Every frame ends by reading a pixel back,
// which waits until everything is drawn.  Prints triangles per second and
// each one's ratio to the raw rate.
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
#include "graphics/model.h"
#include "graphics/prim3d.h"
#include "graphics/transform.h"

namespace {

// The screen size sets the window, the orthographic projection and the read-back; the grid spans x
// 70 to 570 and y 40 to 440, and the block places also fall inside it.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
// The model: a grid of 250 x 200 cells of two triangles over 500 x 400 pixels.
constexpr int kGridColumns = 250;
constexpr int kGridRows = 200;
constexpr float kCell = 2.0f;
// 250 x 200 cells of two triangles each is 100,000, the count the model and raw benchmarks report
// per frame.
constexpr int kModelTriangles = kGridColumns * kGridRows * 2;
constexpr int kBlocks = 10000;
constexpr float kBlockSide = 3.0f;
constexpr int kTrianglesPerBlock = 12;

// Builds all 300,000 vertices, six per cell in the order a, b, d, b, e, d, so each cell is two
// triangles sharing the edge from b to d; every normal points along negative z.
std::vector<Vertex3D> GridTriangles()
{
    std::vector<Vertex3D> v;
    v.reserve(size_t(kModelTriangles) * 3);
    for (int row = 0; row < kGridRows; ++row) {
        for (int column = 0; column < kGridColumns; ++column) {
            // Depth varies per cell from 0 to 49; for example row 1, column 2 gives (7 + 6) % 50 =
            // 13.
            const float x = 70 + column * kCell, y = 40 + row * kCell, z = float((row * 7 + column * 3) % 50);
            // The top byte is forced to 0xFF and the lowest bit is cleared; row 0, column 1 gives
            // 0x030201 & 0xFFFFFE = 0x030200, so c = 0xFF030200.
            const uint32_t c = 0xFF000000u | (uint32_t(row * 0x010203 + column * 0x030201) & 0xFFFFFEu);
            const Vertex3D a{x, y, z, 0, 0, -1, c, 0, 0}, b{x + kCell, y, z, 0, 0, -1, c, 1, 0};
            const Vertex3D d{x, y + kCell, z, 0, 0, -1, c, 0, 1}, e{x + kCell, y + kCell, z, 0, 0, -1, c, 1, 1};
            v.insert(v.end(), {a, b, d, b, e, d});
        }
    }
    return v;
}

class Scene {
public:
    // Any failure leaves ok_ false, and each benchmark then skips. One frame is started here and
    // stays open across all of the benchmark's iterations, until the destructor closes it.
    Scene()
    {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window_ = SDL_CreateWindow("bench", 0, 0, kScreenWidth, kScreenHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ok_ = window_ != nullptr && GR_D3D_Init(window_, kScreenWidth, kScreenHeight, 0);
        if (!ok_) return;
        GR_D3D_Start_Frame();
        D3D_SetMode(true);
        D3D_SetProjectionOrtho(0, 0, kScreenWidth, kScreenHeight, 0);
        GR_SetColor(0xFFFFFF);
    }
    // Graphics are torn down only when they were set up. The window is destroyed last because the
    // device was made on it, and a window made without a working device is still destroyed.
    ~Scene()
    {
        if (ok_) {
            GR_3D_SetLighting(false);
            D3D_SetMode(false);
            Model_FreeAll();
            GR_D3D_Finish_Frame(false);
            Graphics::FreeScreen();
            GR_Texture_Free_All();
            Graphics::Shutdown();
        }
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }
    bool ok() const { return ok_; }
    // Turns lighting on with an ambient level, one directional light and one point light. The lit
    // model and the blocks call it before timing; the unlit model never does.
    static void Lights()
    {
        GR_3D_SetLighting(true);
        Graphics::LightDefineAmbient(0x202020);
        Graphics::LightDefineDirection(0, 0.3f, 0.2f, 0.93f, 0xFFFFFF);
        Graphics::LightEnable(0, true);
        Graphics::LightDefinePoint(1, 320, 240, -100, 400, 0x4080FF);
        Graphics::LightEnable(1, true);
    }
    // Waits until everything asked for is drawn.
    static void Finish()
    {
        D3D_ClearDepth();
        // Only the wait matters: one pixel is read, and its buffer, allocated through
        // MemoryManager, is freed at once.
        MemoryManager::Free(Graphics::ReadScreenPixels(kScreenWidth, kScreenHeight, 0, 0, 1, 1));
    }

private:
    SDL_Window* window_ = nullptr;
    bool ok_ = false;
};

void BM_RawBatchTriangles(benchmark::State& state)
{
    Scene scene;
    if (!scene.ok()) return state.SkipWithError("no device");
    const std::vector<Vertex3D> triangles = GridTriangles();
    // 2,997 vertices is a multiple of three, so no triangle is split across two allocations. The
    // 300,000 vertices take 101 chunks, and the last holds 300 vertices (100 triangles).
    constexpr int kChunk = 999 * 3;   // whole triangles, well inside the batch
    for (auto _ : state) {
        for (size_t at = 0; at < triangles.size(); at += kChunk) {
            const int n = int(std::min(triangles.size() - at, size_t(kChunk)));
            auto* out = static_cast<Vertex3D*>(Graphics::AllocVerts(4, nullptr, sizeof(Vertex3D), n));
            std::copy(triangles.begin() + long(at), triangles.begin() + long(at) + n, out);
        }
        Graphics::Flush();
        Scene::Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kModelTriangles);
}

void ModelFrames(benchmark::State& state, bool lit)
{
    Scene scene;
    if (!scene.ok()) return state.SkipWithError("no device");
    const std::vector<Vertex3D> triangles = GridTriangles();
    const int model = Model_Create();
    Model_PrimitiveBegin(model, 4);
    for (const Vertex3D& v : triangles) Model_VertexNormal(model, v.x, v.y, v.z, v.nx, v.ny, v.nz);
    Model_PrimitiveEnd(model);
    if (lit) Scene::Lights();
    Model_Draw(model, 0, 0, 0, -1);   // records it
    // Timing starts after that first draw, so iterations measure drawing the recording, not making
    // it.
    for (auto _ : state) {
        Model_Draw(model, 0, 0, 0, -1);
        Scene::Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kModelTriangles);
}

void BM_LitModel(benchmark::State& state) { ModelFrames(state, true); }
// The same model unlit: what the recording costs apart from the lighting.
void BM_UnlitModel(benchmark::State& state) { ModelFrames(state, false); }

void BM_SmallBlocks(benchmark::State& state)
{
    Scene scene;
    if (!scene.ok()) return state.SkipWithError("no device");
    // Places come from a linear congruential step mod 2^32 (the uint32 wrap) with a fixed seed, so
    // every run draws the same blocks; the low eight bits are dropped.
    std::vector<std::pair<float, float>> places(kBlocks);
    uint32_t seed = 12345;
    for (auto& p : places) {
        seed = seed * 1664525u + 1013904223u;
        // x in 0 to 631 and y in 0 to 471 keep each 3-pixel block inside the 640 x 480 screen.
        p.first = float((seed >> 8) % (kScreenWidth - 8));
        seed = seed * 1664525u + 1013904223u;
        p.second = float((seed >> 8) % (kScreenHeight - 8));
    }
    Scene::Lights();
    for (auto _ : state) {
        for (const auto& p : places) {
            GR_Draw_Block(p.first, p.second, 0, p.first + kBlockSide, p.second + kBlockSide, kBlockSide, -1, 1, 1);
        }
        Scene::Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBlocks * kTrianglesPerBlock);
}

constexpr int kRepetitions = 5;
BENCHMARK(BM_RawBatchTriangles)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_LitModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_UnlitModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);
BENCHMARK(BM_SmallBlocks)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(kRepetitions);

// Keeps each benchmark's best triangles per second for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only per-repetition runs are read, not the mean, median or deviation rows. The best rate
    // over the repetitions is kept per function name, and operator[] starts a new entry at 0.0, so
    // the first positive rate always replaces it.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            auto found = run.counters.find("items_per_second");
            if (found == run.counters.end()) continue;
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
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] gives 0.0 for a benchmark that did not run, for example one filtered out. The raw
    // > 0 test keeps the ratios from dividing by zero, and the other rates may then print as 0.
    const double raw = reporter.rates["BM_RawBatchTriangles"];
    const double model = reporter.rates["BM_LitModel"], blocks = reporter.rates["BM_SmallBlocks"];
    const double unlit = reporter.rates["BM_UnlitModel"];
    if (raw > 0.0) {
        std::printf("best runs, triangles/s: raw batch %.0f; lit model %.0f (ratio %.2f); unlit model %.0f (ratio %.2f); "
                    "small blocks %.0f (ratio %.2f)\n",
                    raw, model, model / raw, unlit, unlit / raw, blocks, blocks / raw);
    }
    SDL_Quit();
    benchmark::Shutdown();
    return 0;
}
