// Sound: the cost of the newer audio system's frame update with 128 playing
// voices on 32 moving emitters, and the time from audio_play_sound to the
// first mixed sample.  Each is run next to a reference that makes the same
// OpenAL calls directly, without our layers, and the ratio is printed.
//
//   build/bench/bench_sound_bench
//
// Both run on OpenAL Soft's wave back end (a config file written here names
// the output file); the latency is polled until the first non-silent sample
// reaches the file.
#include <benchmark/benchmark.h>

#include <AL/al.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/sound_services.h"
#include "platform/audio_device.h"
#include "resources/game_file.h"

namespace {

// 128 voices spread over 32 emitters: voice v plays on emitter v % 32, which gives four voices per
// emitter.
constexpr int kEmitters = 32;
constexpr int kVoices = 128;

std::string g_dir;
std::vector<uint8_t> g_game;
// The benchmarks write these values and main reads them after all runs; a benchmark that did not
// run leaves its value at 0, and main then prints a ratio of 0.
double g_ours = 0, g_reference = 0, g_oursLatency = 0, g_referenceLatency = 0;

// Appends v least significant byte first, the byte order the WAV header uses.
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Half a second of a 440 Hz sine wave, mono, 16-bit at 22050 Hz, peaking at 16000, written after
// the standard 44-byte RIFF/WAVE header.
void WriteTone(const std::string& path) {
    const uint32_t frames = 22050;
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
    // The RIFF size is the 36 header bytes that follow this field plus 22050 frames * 2 bytes,
    // which is 44136.
    PutU32(b, 36 + frames * 2);
    for (char c : std::string("WAVEfmt ")) b.push_back(c);
    PutU32(b, 16);
    // PCM format tag 1 and one channel, packed as two 16-bit fields.
    PutU32(b, 1 | (1 << 16));
    PutU32(b, 22050);
    // The byte rate is 22050 * 2 = 44100; the next field packs a block align of 2 and 16 bits per
    // sample.
    PutU32(b, 44100);
    PutU32(b, 2 | (16 << 16));
    for (char c : std::string("data")) b.push_back(c);
    PutU32(b, frames * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t s = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440 * i / 22050.0));
        b.push_back(static_cast<uint8_t>(s));
        b.push_back(static_cast<uint8_t>(s >> 8));
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

std::string Quillpack() {
    const char* tools = getenv("QM_TOOLS_DIR");
    if (tools != nullptr) return std::string(tools) + "/quillpack";
    char self[4096] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? n : 0);
    // Without QM_TOOLS_DIR the tool is looked for next to the build's bench folder:
    // /x/build/bench/bench_sound_bench gives /x/build/tools/quillpack.
    return path.substr(0, path.rfind("/bench/")) + "/tools/quillpack";
}

bool LoadGame() {
    char pattern[] = "/tmp/qm_sound_bench_XXXXXX";
    // mkdtemp replaces the Xs in pattern, so g_dir is a new folder that every benchmark uses and
    // that main removes at the end.
    g_dir = mkdtemp(pattern);
    WriteTone(g_dir + "/tone.wav");
    std::ofstream(g_dir + "/p.json") << R"({"name": "bench", "options": {"new_audio": true},
        "sounds": [{"name": "snd_tone", "file": "tone.wav"}]})";
    std::string command = Quillpack() + " " + g_dir + "/p.json -o " + g_dir + "/g.win";
    // If building the game fails, setup ends before any OpenAL configuration is written.
    if (system(command.c_str()) != 0) return false;
    std::ifstream in(g_dir + "/g.win", std::ios::binary);
    g_game.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The library reads its configuration once, so every benchmark runs on
    // the wave back end (it mixes on its own thread, off the measured one).
    std::ofstream(g_dir + "/alsoft.conf") << "[general]\ndrivers = wave\nsample-type = int16\n[wave]\nfile = "
                                          << g_dir << "/mix.wav\n";
    // Both variables are set before any benchmark opens a device, and devices are opened only
    // after this call has succeeded in main.
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", (g_dir + "/alsoft.conf").c_str(), 1);
    return Code_LoadFromWad(g_game.data(), g_game.size()) && Wad_ProcessChunks(g_game.data(), g_game.size());
}

// Each benchmark opens the device itself and closes it with StopSound, so each run starts on a
// newly opened device.
void StartSound() {
    Sound_InitHardware();
    Audio_Prepare();
}

void StopSound() { Sound_QuitHardware(); }

void BM_AudioTick(benchmark::State& state) {
    StartSound();
    int emitters[kEmitters];
    for (int& e : emitters) e = AudioEmitter_Create();
    // All 128 voices are started before timing begins, so the loop measures only the per-frame
    // update.
    for (int v = 0; v < kVoices; ++v) Audio_PlaySound(emitters[v % kEmitters], 0, 1, 1.0f);
    float t = 0;
    // The wall clock is read around the whole loop, and g_ours is its length in nanoseconds
    // divided by the number of iterations.
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        t += 1;
        // Every emitter and the listener move one unit per frame, so each tick has new positions
        // to pass on.
        for (int e = 0; e < kEmitters; ++e) AudioEmitter_Position(emitters[e], t + e, t - e, 0);
        Audio_ListenerPosition(t, 0, 0);
        Audio_Tick();
    }
    g_ours = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
             state.iterations();
    StopSound();
}
BENCHMARK(BM_AudioTick);

// The same OpenAL work with the library called directly.
void BM_AudioTickReference(benchmark::State& state) {
    StartSound();  // opens the device the same way
    std::vector<ALuint> sources(kVoices);
    alGenSources(kVoices, sources.data());
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    // 0.2 s of silence, which is 4410 samples at 22050 Hz, looped so that every source keeps
    // playing throughout.
    std::vector<int16_t> silence(4410);
    // The size argument is in bytes: 4410 samples * 2 = 8820.
    alBufferData(buffer, AL_FORMAT_MONO16, silence.data(), silence.size() * 2, 22050);
    for (ALuint s : sources) {
        alSourcei(s, AL_BUFFER, buffer);
        alSourcei(s, AL_LOOPING, AL_TRUE);
        alSourcePlay(s);
    }
    float t = 0;
    // The orientation is the forward vector (0, 0, 1) followed by the up vector (0, 1, 0).
    const float orientation[6] = {0, 0, 1, 0, 1, 0};
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        t += 1;
        alListener3f(AL_POSITION, t, 0, 0);
        alListener3f(AL_VELOCITY, 0, 0, 0);
        alListenerfv(AL_ORIENTATION, orientation);
        // For each voice: a state query, a position and a velocity, and an error read; these are
        // the calls the tick is measured against.
        for (int v = 0; v < kVoices; ++v) {
            ALint playing = 0;
            alGetSourcei(sources[v], AL_SOURCE_STATE, &playing);
            int e = v % kEmitters;
            alSource3f(sources[v], AL_POSITION, t + e, t - e, 0);
            alSource3f(sources[v], AL_VELOCITY, 0, 0, 0);
            alGetError();
        }
    }
    g_reference = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                  state.iterations();
    alDeleteSources(kVoices, sources.data());
    alDeleteBuffers(1, &buffer);
    StopSound();
}
BENCHMARK(BM_AudioTickReference);

// Milliseconds from `play` to the first non-silent sample in the wave file.
template <typename Prepare, typename Play>
double Latency(Prepare prepare, Play play) {
    const std::string out = g_dir + "/mix.wav";
    StartSound();
    prepare();
    // The 100 ms pause lets the mixer reach a steady output rate before the end of the file is
    // marked.
    usleep(100000);  // the device settles into its pace
    std::ifstream in(out, std::ios::binary);
    in.seekg(0, std::ios::end);
    // Only samples written after this mark count, so earlier silence is skipped.
    std::streamoff mark = in.tellg();
    auto start = std::chrono::steady_clock::now();
    play();
    double ms = -1;
    // Up to 20000 polls with 200 µs sleeps between them, a little over 4 s plus read time; ms
    // stays at -1 if no sample with a magnitude above 64 ever appears.
    for (int polls = 0; polls < 20000 && ms < 0; ++polls) {
        in.clear();
        in.seekg(mark);
        // The file keeps growing, so each poll rereads everything from the mark.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // The low byte is masked to stop sign extension, and the sign of the high byte gives
            // the sign of the sample.
            int16_t s = static_cast<int16_t>((bytes[i] & 0xff) | (bytes[i + 1] << 8));
            if (std::abs(s) > 64) {
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                break;
            }
        }
        if (ms < 0) usleep(200);
    }
    StopSound();
    return ms;
}

void BM_PlayToFirstSample(benchmark::State& state) {
    // Each of the three iterations opens the device, plays and closes it again, and the counter
    // keeps only the last iteration's latency.
    for (auto _ : state) g_oursLatency = Latency([] {}, [] { Audio_PlaySimple(0, 1.0f, 1); });
    state.counters["ms"] = g_oursLatency;
}
BENCHMARK(BM_PlayToFirstSample)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PlayToFirstSampleReference(benchmark::State& state) {
    // The source is static so that both lambdas, which capture nothing, can share the source made
    // in prepare.
    static ALuint source = 0;
    for (auto _ : state)
        g_referenceLatency = Latency(
            [] {
                std::ifstream in(g_dir + "/tone.wav", std::ios::binary);
                std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                // Skips the 44-byte header that WriteTone writes, which leaves 22050 samples.
                std::vector<int16_t> samples((image.size() - 44) / 2);
                memcpy(samples.data(), image.data() + 44, samples.size() * 2);
                ALuint buffer = 0;
                alGenBuffers(1, &buffer);
                alBufferData(buffer, AL_FORMAT_MONO16, samples.data(), samples.size() * 2, 22050);
                alGenSources(1, &source);
                alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
            },
            [] { alSourcePlay(source); });
    state.counters["ms"] = g_referenceLatency;
}
BENCHMARK(BM_PlayToFirstSampleReference)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

// The game and the OpenAL configuration must exist before Initialize is called and the benchmarks
// run.
int main(int argc, char** argv) {
    if (!LoadGame()) {
        fprintf(stderr, "cannot make or load the benchmark game\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printf("audio tick, 128 voices on 32 emitters: ours %.0f ns, reference %.0f ns, ratio %.2f\n", g_ours,
           g_reference, g_reference > 0 ? g_ours / g_reference : 0.0);
    printf("play to first mixed sample: ours %.1f ms, reference %.1f ms, ratio %.2f\n", g_oursLatency,
           g_referenceLatency, g_referenceLatency > 0 ? g_oursLatency / g_referenceLatency : 0.0);
    // The program's exit status is the result of removing the folder.
    std::string cleanup = "rm -rf " + g_dir;
    return system(cleanup.c_str()) == 0 ? 0 : 1;
}
