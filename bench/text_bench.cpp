// Splitting text into lines as string_height_ext does, on texts of 100000,
// 1000000 and 3000000 characters: every character a line break ('#'), the
// same wrapped at a width, and spaces only, wrapped (no line at all).  The
// work must grow with the text, not with its square.  Headless: the
// built-in font measures without a device.
#include <benchmark/benchmark.h>

#include <string>

#include "graphics/text.h"

namespace {

constexpr int kWrapWidth = 200;
constexpr int kSeparation = 10;

void MeasureHeight(benchmark::State& state, char fill, int width, int expectedLines)
{
    const std::string text(size_t(state.range(0)), fill);
    const int lineHeight = GR_Text_Height("M", kSeparation, -1);
    const int expected = expectedLines == 0 ? 1 : lineHeight + (expectedLines - 1) * kSeparation;
    for (auto _ : state) {
        const int height = GR_Text_Height(text.c_str(), kSeparation, width);
        if (height != expected) {
            state.SkipWithError("wrong height");
            break;
        }
        benchmark::DoNotOptimize(height);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_TextHeightLineBreaks(benchmark::State& state)
{
    MeasureHeight(state, '#', -1, int(state.range(0)));
}

void BM_TextHeightLineBreaksWrapped(benchmark::State& state)
{
    MeasureHeight(state, '#', kWrapWidth, int(state.range(0)));
}

void BM_TextHeightSpacesWrapped(benchmark::State& state)
{
    MeasureHeight(state, ' ', kWrapWidth, 0);
}

BENCHMARK(BM_TextHeightLineBreaks)->Arg(100000)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextHeightLineBreaksWrapped)->Arg(100000)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextHeightSpacesWrapped)->Arg(100000)->Arg(1000000)->Arg(3000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
