// Steps per second of a room full of moving instances, headless: every
// instance's step event moves it (x += hspeed) and bounces it at the room's
// edges.  Each benchmark runs whole steps (DoAStep: every stage, the
// removal after the end step, the animation) and reports the steps per
// second and the time per instance per step.
//
// The game is made by quillpack (found through QM_TOOLS_DIR, else beside
// this program's build folder) and loaded in this process.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/game_file.h"
#include "resources/object.h"
#include "script/script_value.h"
#include "script/variables.h"
#include "world/game_flow.h"
#include "world/game_room.h"
#include "world/input_state.h"
#include "world/instance.h"
#include "world/main_loop.h"
#include "world/room.h"
#include "world/room_table.h"

namespace {

constexpr char kGame[] = R"({"name": "bench",
  "objects": [{"name": "obj_mover", "events": [{"type": "step", "code":
    "x += hspeed; if (x < 0 || x > room_width) hspeed = -hspeed;"}]},
    {"name": "obj_idle"}],
  "rooms": [{"name": "r0", "width": 1024, "height": 768, "speed": 1000}]})";

// ---- the three variables the step event uses, until the built-in variable
// families are registered in this program ----

bool GetX(CInstance* self, int32_t, ScriptValue* out) {
    ScriptValue_SetReal(out, self->GetX());
    return true;
}
bool SetX(CInstance* self, int32_t, const ScriptValue* value) {
    self->SetPosition(static_cast<float>(value->real), self->GetY());
    return true;
}
bool GetHSpeed(CInstance* self, int32_t, ScriptValue* out) {
    ScriptValue_SetReal(out, self->GetHSpeed());
    return true;
}
bool SetHSpeed(CInstance* self, int32_t, const ScriptValue* value) {
    self->SetHSpeed(static_cast<float>(value->real));
    return true;
}
bool GetRoomWidth(CInstance*, int32_t, ScriptValue* out) {
    ScriptValue_SetReal(out, g_RunRoom != nullptr ? g_RunRoom->width : 0);
    return true;
}

void RegisterVariables() {
    if (Variable_BuiltIn_Find("x") < 0) Variable_BuiltIn_Add("x", GetX, SetX, true, true);
    if (Variable_BuiltIn_Find("hspeed") < 0) Variable_BuiltIn_Add("hspeed", GetHSpeed, SetHSpeed, true, true);
    if (Variable_BuiltIn_Find("room_width") < 0) Variable_BuiltIn_Add("room_width", GetRoomWidth, nullptr, false, false);
}

std::string Quillpack() {
    if (const char* dir = getenv("QM_TOOLS_DIR")) return std::string(dir) + "/quillpack";
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, length > 0 ? static_cast<size_t>(length) : 0);
    return path.substr(0, path.rfind('/')) + "/../tools/quillpack";
}

// The game file's bytes; empty when quillpack cannot make it.
std::vector<uint8_t> MakeGame() {
    char folder[] = "/tmp/qm-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return {};
    std::string project = std::string(folder) + "/bench.json", game = std::string(folder) + "/bench.win";
    std::ofstream(project) << kGame;
    std::string command = Quillpack() + " " + project + " -o " + game + " > /dev/null 2>&1";
    std::vector<uint8_t> bytes;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(game, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::remove(project.c_str());
    std::remove(game.c_str());
    rmdir(folder);
    return bytes;
}

// Loads the game and starts it once for the whole program.
bool StartOnce() {
    static std::vector<uint8_t> bytes;
    static bool started = false;
    if (started) return true;
    bytes = MakeGame();
    if (bytes.empty()) return false;
    RegisterVariables();
    Variable_Init();
    Run_InitCaptionStrings();
    IO_Init();
    uint32_t size = static_cast<uint32_t>(bytes.size());
    if (!Code_LoadFromWad(bytes.data(), size) || !Wad_ProcessChunks(bytes.data(), size)) return false;
    if (!Object_Prepare() || !Room_Prepare() || !StartGame()) return false;
    started = true;
    return true;
}

// Fills the room with `count` instances of the object (0 the mover, 1 one
// without events) spread over its width at speeds 1 to 5.
void FillRoom(int count, int32_t object = 0) {
    CRoom* room = g_RunRoom;
    while (room->Active().head != nullptr) room->RemoveInstance(room->Active().head);
    for (int i = 0; i < count; ++i) {
        CInstance* instance = room->AddNewInstance(static_cast<float>((i * 37) % room->width),
                                                   static_cast<float>((i * 11) % room->height), object);
        instance->SetHSpeed(static_cast<float>(1 + i % 5));
    }
}

void BM_StepMovingInstances(benchmark::State& state) {
    if (!StartOnce()) {
        state.SkipWithError("the game could not be made or started (is quillpack built?)");
        return;
    }
    int count = static_cast<int>(state.range(0));
    FillRoom(count);
    for (auto _ : state) DoAStep();
    double steps = static_cast<double>(state.iterations());
    state.counters["steps_per_second"] = benchmark::Counter(steps, benchmark::Counter::kIsRate);
    state.counters["time_per_instance_step"] =
        benchmark::Counter(steps * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepMovingInstances)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same with instances of an object without events: what the passes over
// every instance cost by themselves (previous positions, timelines, motion,
// removal, animation).
void BM_StepIdleInstances(benchmark::State& state) {
    if (!StartOnce()) {
        state.SkipWithError("the game could not be made or started (is quillpack built?)");
        return;
    }
    int count = static_cast<int>(state.range(0));
    FillRoom(count, 1);
    for (auto _ : state) DoAStep();
    state.counters["time_per_instance_step"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StepIdleInstances)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
