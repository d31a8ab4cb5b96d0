// game_save and game_load of a room of 10,000 instances with 10 variables
// each, headless.  The goal is one frame at 60 fps: each benchmark reports
// its time per save or load and frame_ratio, the wall-clock time of one
// against 16.7 ms (below 1 meets it).
//
// BM_GameSave is what game_save costs the event that called it: the bytes are
// built and handed to the background writer (a temporary file flushed to the
// disk and renamed into place); the writer is waited for outside the timed
// part.  BM_SaveGame writes the file at once (Command_SaveGame, the disk
// included); BM_SaveStream only builds the bytes, in a fresh stream.
// BM_LoadGame reads, checks and loads the file as game_load does; loading
// writes every variable it reads to the debug console, which goes to
// /dev/null while it runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/stream.h"
#include "platform/replace_file.h"
#include "resources/game_file.h"
#include "resources/object.h"
#include "script/script_value.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "world/game_flow.h"
#include "world/game_room.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/saved_game.h"

namespace {

constexpr int kInstances = 10000;
constexpr int kVariables = 10;
constexpr int32_t kFirstUserVariable = 100000;
constexpr double kFrameMicroseconds = 1e6 / 60;

constexpr char kGame[] = R"({"name": "bench", "objects": [{"name": "obj_thing"}],
  "rooms": [{"name": "r0", "width": 1024, "height": 768, "speed": 60}]})";

std::string Quillpack() {
    if (const char* dir = getenv("QM_TOOLS_DIR")) return std::string(dir) + "/quillpack";
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, length > 0 ? static_cast<size_t>(length) : 0);
    return path.substr(0, path.rfind('/')) + "/../tools/quillpack";
}

std::vector<uint8_t> MakeGame(const std::string& folder) {
    std::string project = folder + "/bench.json", game = folder + "/bench.win";
    std::ofstream(project) << kGame;
    std::string command = Quillpack() + " " + project + " -o " + game + " > /dev/null 2>&1";
    std::vector<uint8_t> bytes;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(game, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

// A folder for the game and the saved file, for the whole program.
const std::string& Folder() {
    static std::string folder = [] {
        char name[] = "/tmp/qm-save-bench-XXXXXX";
        return std::string(mkdtemp(name) != nullptr ? name : "/tmp");
    }();
    return folder;
}

std::string SavePath() { return Folder() + "/slot.sav"; }

// Loads the game, starts it and fills its room once for the whole program.
bool StartOnce() {
    static std::vector<uint8_t> bytes;
    static bool started = false;
    if (started) return true;
    bytes = MakeGame(Folder());
    if (bytes.empty()) return false;
    Variable_Init();
    Run_InitCaptionStrings();
    IO_Init();
    uint32_t size = static_cast<uint32_t>(bytes.size());
    if (!Code_LoadFromWad(bytes.data(), size) || !Wad_ProcessChunks(bytes.data(), size)) return false;
    if (!Object_Prepare() || !Room_Prepare() || !StartGame()) return false;
    for (int i = 0; i < kInstances; ++i) {
        CInstance* instance = g_RunRoom->AddNewInstance(static_cast<float>(i % 1024), static_cast<float>(i / 1024), 0);
        for (int v = 0; v < kVariables; ++v) {
            ScriptValue value = ScriptValue_Zero();
            ScriptValue_SetReal(&value, i * kVariables + v);
            instance->Variables()->Set(kFirstUserVariable + v, 0, &value);
        }
    }
    started = Command_SaveGame(SavePath().c_str());
    return started;
}

// Times the loop's iterations on the wall clock: the ratio of one to a frame.
class FrameRatio {
public:
    explicit FrameRatio(benchmark::State& state) : m_state(state), m_start(std::chrono::steady_clock::now()) {}
    ~FrameRatio() {
        double micros = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - m_start).count();
        double each = m_state.iterations() > 0 ? micros / static_cast<double>(m_state.iterations()) : 0;
        m_state.counters["frame_ratio"] = each / kFrameMicroseconds;
    }
    FrameRatio(const FrameRatio&) = delete;
    FrameRatio& operator=(const FrameRatio&) = delete;

private:
    benchmark::State& m_state;
    std::chrono::steady_clock::time_point m_start;
};

// Standard output goes to /dev/null while an object lives.
class QuietConsole {
public:
    QuietConsole() {
        fflush(stdout);
        m_saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietConsole() {
        fflush(stdout);
        dup2(m_saved, 1);
        close(m_saved);
    }

private:
    int m_saved;
};

void BM_SaveStream(benchmark::State& state) {
    if (!StartOnce()) return state.SkipWithError("the game could not be made or started (is quillpack built?)");
    FrameRatio ratio(state);
    for (auto _ : state) {
        CStream stream(kSavedGameInitialCapacity);
        SavedGame_Write(&stream);
        benchmark::DoNotOptimize(stream.GetPosition());
    }
}

void BM_SaveGame(benchmark::State& state) {
    if (!StartOnce()) return state.SkipWithError("the game could not be made or started (is quillpack built?)");
    FrameRatio ratio(state);
    for (auto _ : state) benchmark::DoNotOptimize(Command_SaveGame(SavePath().c_str()));
}

void BM_GameSave(benchmark::State& state) {
    if (!StartOnce()) return state.SkipWithError("the game could not be made or started (is quillpack built?)");
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        SavedGame_Save(SavePath().c_str());
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        Platform_ReplaceFileWait();
    }
    if (state.iterations() > 0)
        state.counters["frame_ratio"] = total * 1e6 / static_cast<double>(state.iterations()) / kFrameMicroseconds;
}

void BM_LoadGame(benchmark::State& state) {
    if (!StartOnce()) return state.SkipWithError("the game could not be made or started (is quillpack built?)");
    bool loaded = true;
    {
        FrameRatio ratio(state);
        QuietConsole quiet;
        for (auto _ : state) loaded = Command_LoadGame(SavePath().c_str()) && loaded;
    }
    if (!loaded || g_RunRoom->Active().count != kInstances) state.SkipWithError("the saved game did not load");
}

BENCHMARK(BM_SaveStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameSave)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_LoadGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
