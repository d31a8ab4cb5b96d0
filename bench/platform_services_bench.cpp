// The digest built-ins on a 64 KB text (md5_string_utf8, sha1_string_utf8,
// through the function table, hex text included) against OpenSSL's
// libcrypto digesting the same bytes into the same hex text.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>
#include <string>

#include "script/function_table.h"
#include "services/platform_services.h"

namespace {

// 64 KB is 65536 bytes of text, and the whole text is digested on every iteration.
constexpr size_t kTextBytes = 64 * 1024;

const std::string& Text() {
    // Built once per process: "word 0 word 1 ..." is appended until the text has at least 65536
    // bytes, then it is cut to exactly that size, possibly in the middle of a word.
    static const std::string text = [] {
        std::string t;
        for (size_t i = 0; t.size() < kTextBytes; ++i) t += "word " + std::to_string(i) + " ";
        t.resize(kTextBytes);
        return t;
    }();
    return text;
}

BuiltinHandler Handler(const char* name) {
    // The function table is filled on the first lookup only, and later calls reuse it.
    static bool entered = false;
    if (!entered) InitKiboFunctions();
    entered = true;
    int32_t id = 0;
    // A name that is not found gives a null handler.
    if (!Function_Find(name, &id)) return nullptr;
    return Function_Entry(id)->handler;
}

void RunBuiltin(benchmark::State& state, const char* name) {
    BuiltinHandler handler = Handler(name);
    // The argument string is set once, outside the loop; each iteration makes and frees its own
    // result, so allocating the hex string is timed along with the digest.
    ScriptValue arg = ScriptValue_Zero();
    ScriptValue_SetString(&arg, Text().c_str());
    for (auto _ : state) {
        ScriptValue out = ScriptValue_Zero();
        handler(&out, nullptr, nullptr, 1, &arg);
        benchmark::DoNotOptimize(out.str);
        ScriptValue_Free(&out);
    }
    ScriptValue_Free(&arg);
}

void RunOpenSSL(benchmark::State& state, const EVP_MD* md) {
    const std::string& text = Text();
    for (auto _ : state) {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        // One call digests the whole text, and length becomes 16 for MD5 and 20 for SHA-1.
        EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr);
        std::string hex;
        char pair[3];
        for (unsigned int i = 0; i < length; ++i) {
            // Three bytes hold two hex digits and the terminator; building hex text on this side
            // too means both sides pay for the formatting.
            std::snprintf(pair, sizeof pair, "%02x", digest[i]);
            hex += pair;
        }
        benchmark::DoNotOptimize(hex.data());
    }
}

void BM_Md5Builtin(benchmark::State& state) { RunBuiltin(state, "md5_string_utf8"); }
void BM_Md5OpenSSL(benchmark::State& state) { RunOpenSSL(state, EVP_md5()); }
void BM_Sha1Builtin(benchmark::State& state) { RunBuiltin(state, "sha1_string_utf8"); }
void BM_Sha1OpenSSL(benchmark::State& state) { RunOpenSSL(state, EVP_sha1()); }
BENCHMARK(BM_Md5Builtin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Md5OpenSSL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sha1Builtin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Sha1OpenSSL)->Unit(benchmark::kMicrosecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Only per-iteration runs with at least one iteration are kept, so aggregate rows from
        // repetitions do not overwrite the times.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

void PrintRatio(const RatioReporter& r, const char* what, const char* ours, const char* reference) {
    auto a = r.times.find(ours), b = r.times.find(reference);
    // Nothing is printed when either side did not run, for example because it was filtered out, or
    // when the reference time is zero.
    if (a == r.times.end() || b == r.times.end() || b->second <= 0) return;
    // Times are in microseconds, the unit every benchmark here uses; a ratio above 1 means the
    // built-in is slower.
    std::printf("%s of 64 KB: ours %.1f us, OpenSSL %.1f us, ratio %.2f\n", what, a->second, b->second,
                a->second / b->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatio(reporter, "md5_string_utf8", "BM_Md5Builtin", "BM_Md5OpenSSL");
    PrintRatio(reporter, "sha1_string_utf8", "BM_Sha1Builtin", "BM_Sha1OpenSSL");
    benchmark::Shutdown();
    return 0;
}
