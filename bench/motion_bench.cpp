// Motion planning and path following, ours against a plain reference built
// in this program, in the same run; the ratio (ours / reference time) is
// printed at the end.
//   GridPath: mp_grid_path's search on a 200 x 200 grid with 30% of the
//     cells forbidden (a fixed pseudo-random pattern), corner to corner, with
//     diagonals.  Reference: the same breadth-first search and trace over
//     std::vector and std::deque.
//   FollowPaths: 1,000 instances each advancing one step along a closed
//     smooth path (CInstance::AdvancePath, what the motion stage does).
//     Reference: a follower that sums the polyline's segments and scans
//     them linearly for every query.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "resources/path.h"
#include "world/instance.h"
#include "world/motion_planning.h"

namespace {

// Grid of 200 x 200 cells of 8 units each, so the searched area is 1600 units a side; on average
// 30 of every 100 cells are forbidden, and 1,000 followers run in the path benchmarks.
constexpr int kGridSize = 200;
constexpr int kCellSize = 8;
constexpr int kBlockedPercent = 30;
constexpr int kFollowers = 1000;

// The forbidden cells: a linear congruential pattern, with 3 x 3 cells free
// at the two corners where the search starts and ends.
std::vector<bool> Blocked() {
    // Indexed x * kGridSize + y, the same order that BM_GridPath and the reference search use to
    // read it.
    std::vector<bool> blocked(size_t(kGridSize) * kGridSize);
    uint32_t state = 12345;
    for (size_t i = 0; i < blocked.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // The upper bits of each state give a value in 0..99, so about 30% of cells come out
        // forbidden; the fixed seed makes the pattern the same on every run.
        blocked[i] = (state >> 16) % 100 < kBlockedPercent;
    }
    // Clearing a 3 x 3 block at (0,0) and at (199,199) keeps the start and goal cells free and
    // gives each of them free neighbours to leave or enter by.
    for (int x = 0; x < 3; ++x) {
        for (int y = 0; y < 3; ++y) {
            blocked[size_t(x) * kGridSize + y] = false;
            blocked[size_t(kGridSize - 1 - x) * kGridSize + (kGridSize - 1 - y)] = false;
        }
    }
    return blocked;
}

// Centres of the two corner cells: kCellSize / 2 is the integer 4, so kStart = 4 and kGoal = 1600
// - 4 = 1596.
const float kStart = kCellSize / 2, kGoal = kGridSize * kCellSize - kCellSize / 2;

void BM_GridPath(benchmark::State& state) {
    std::vector<bool> blocked = Blocked();
    // The grid and its forbidden cells are set up once, outside the timed loop, so only the search
    // and the path it writes are measured.
    int32_t id = MotionGrid_Create(0, 0, kGridSize, kGridSize, kCellSize, kCellSize);
    for (int x = 0; x < kGridSize; ++x)
        for (int y = 0; y < kGridSize; ++y)
            if (blocked[size_t(x) * kGridSize + y]) MotionGrid_AddCell(id, x, y);
    CPath path;
    bool found = false;
    // found keeps only the last iteration's result, and that result is the one checked after the
    // loop.
    for (auto _ : state) found = MotionGrid_Path(id, &path, kStart, kStart, kGoal, kGoal, true);
    state.counters["points"] = path.GetNumber();
    if (!found) state.SkipWithError("no path on this pattern");
    MotionGrid_FreeAll();
}
BENCHMARK(BM_GridPath)->Unit(benchmark::kMicrosecond);

// The same search and trace, written plainly.
void BM_GridPath_Reference(benchmark::State& state) {
    std::vector<bool> blocked = Blocked();
    const int n = kGridSize;
    std::vector<std::pair<float, float>> points;
    for (auto _ : state) {
        // Cell values: -1 is forbidden, 0 is not yet reached, and n > 0 is a cell reached in n - 1
        // steps; they are rebuilt each iteration so every search starts from the same state.
        std::vector<int> value(size_t(n) * n, 0);
        for (size_t i = 0; i < value.size(); ++i)
            if (blocked[i]) value[i] = -1;
        // open means inside the grid, not forbidden and not yet reached.
        auto open = [&](int x, int y) { return x >= 0 && x < n && y >= 0 && y < n && value[size_t(x) * n + y] == 0; };
        // The search starts at cell 0, which is (0,0), with value 1; the goal is 199 * 200 + 199 =
        // 39999.
        std::deque<int> queue{0};
        value[0] = 1;
        const int goal = (n - 1) * n + (n - 1);
        while (!queue.empty()) {
            int cell = queue.front();
            queue.pop_front();
            // Stopping when the goal is dequeued keeps breadth-first order, and by then its value
            // is already set.
            if (cell == goal) break;
            int cx = cell / n, cy = cell % n, d = value[size_t(cell)] + 1;
            // All eight neighbours are tested before any is marked, so the diagonal tests below
            // see the orthogonal cells as they were before this cell expanded.
            bool l = open(cx - 1, cy), r = open(cx + 1, cy), u = open(cx, cy - 1), dn = open(cx, cy + 1);
            bool dl = open(cx - 1, cy + 1), ul = open(cx - 1, cy - 1), dr = open(cx + 1, cy + 1), ur = open(cx + 1, cy - 1);
            auto reach = [&](int x, int y) {
                value[size_t(x) * n + y] = d;
                queue.push_back(x * n + y);
            };
            if (l) reach(cx - 1, cy);
            if (r) reach(cx + 1, cy);
            if (u) reach(cx, cy - 1);
            if (dn) reach(cx, cy + 1);
            // A diagonal is taken only when it and both orthogonal cells it passes between were
            // open, so the path never cuts the corner of a forbidden cell.
            if (dl && dn && l) reach(cx - 1, cy + 1);
            if (ul && u && l) reach(cx - 1, cy - 1);
            if (dr && dn && r) reach(cx + 1, cy + 1);
            if (ur && u && r) reach(cx + 1, cy - 1);
        }
        points.clear();
        // A goal value of 0 means the queue ran dry without reaching it, so the benchmark stops
        // instead of timing a failed trace.
        if (value[size_t(goal)] <= 0) {
            state.SkipWithError("no path on this pattern");
            break;
        }
        int cx = n - 1, cy = n - 1;
        auto at = [&](int x, int y) { return x >= 0 && x < n && y >= 0 && y < n ? value[size_t(x) * n + y] : -1; };
        // The trace walks back from the goal, and each step moves to a neighbour whose value is
        // exactly one less.
        while (cx != 0 || cy != 0) {
            int want = at(cx, cy) - 1;
            static const int steps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            for (const auto& s : steps) {
                if (at(cx + s[0], cy + s[1]) != want) continue;
                // A diagonal step back is refused when either orthogonal cell is forbidden, which
                // is the corner rule the search used.
                if (s[0] != 0 && s[1] != 0 && (at(cx + s[0], cy) == -1 || at(cx, cy + s[1]) == -1)) continue;
                cx += s[0];
                cy += s[1];
                break;
            }
            // Each cell is appended after stepping onto it, at its centre, so the goal cell is
            // never appended and the start cell (4, 4) comes last.
            points.emplace_back(cx * kCellSize + kCellSize / 2, cy * kCellSize + kCellSize / 2);
        }
        benchmark::DoNotOptimize(points.data());
    }
    // The +1 counts the goal cell, so this count lines up with the points counter of BM_GridPath.
    state.counters["points"] = double(points.size() + 1);
}
BENCHMARK(BM_GridPath_Reference)->Unit(benchmark::kMicrosecond);

// A closed smooth path of 16 control points around a circle of radius 200.
void MakeRing(CPath* path) {
    // The third value of each point cycles 50, 60, 70, 80 with i % 4, and the reference follower
    // reads it back as a speed factor.
    path->SetKind(kPathKindSmooth);
    path->SetClosed(true);
    for (int i = 0; i < 16; ++i) {
        double a = i * 2 * M_PI / 16;
        path->AddPoint(float(300 + 200 * std::cos(a)), float(300 + 200 * std::sin(a)), float(50 + 10 * (i % 4)));
    }
}

void BM_FollowPaths(benchmark::State& state) {
    Path_Free();
    // Path_Free first empties the path store, so the ring added here is the only path.
    MakeRing(Path_Data(Path_Add()));
    std::vector<std::unique_ptr<CInstance>> instances;
    for (int i = 0; i < kFollowers; ++i) {
        instances.push_back(std::make_unique<CInstance>(0.0f, 0.0f, 100001 + i, -1, false));
        // Speeds cycle from 1 to 7 with i % 7, so the followers move along the ring at different
        // rates.
        instances.back()->StartPath(0, float(1 + i % 7), 1, 0, false, 1);
    }
    for (auto _ : state)
        for (auto& instance : instances) instance->AdvancePath();
    // Reports how many points the smooth path is expanded into; the reference copies these same
    // points.
    state.counters["internal_points"] = Path_Data(0)->InternalCount();
    instances.clear();
    Path_Free();
}
BENCHMARK(BM_FollowPaths)->Unit(benchmark::kMicrosecond);

// The plain follower: the polyline's length summed and its segments scanned
// for every position asked.
struct PlainPoint {
    float x, y, speed;
};

// Each call sums every segment and then scans them again, so one query costs two passes over the
// polyline; t is clamped to 0..1, zero-length segments are passed over, and a t past the end
// returns the last point.
PlainPoint PlainAt(const std::vector<PlainPoint>& points, double t) {
    double total = 0;
    for (size_t i = 1; i < points.size(); ++i)
        total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    // Example: for t = 0.25 on a polyline with a total length of 1000, wanted starts at 250 and
    // loses each whole segment's length until it falls inside one.
    double wanted = std::clamp(t, 0.0, 1.0) * total;
    for (size_t i = 1; i < points.size(); ++i) {
        double length = std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        if (wanted <= length && length > 0) {
            double f = wanted / length;
            const PlainPoint &a = points[i - 1], &b = points[i];
            return {float(a.x + (b.x - a.x) * f), float(a.y + (b.y - a.y) * f), float(a.speed + (b.speed - a.speed) * f)};
        }
        wanted -= length;
    }
    return points.back();
}

void BM_FollowPaths_Reference(benchmark::State& state) {
    CPath ring;
    MakeRing(&ring);
    std::vector<PlainPoint> points;
    for (int32_t i = 0; i < ring.InternalCount(); ++i)
        points.push_back({ring.Internal(i).x, ring.Internal(i).y, ring.Internal(i).speed});
    double length = ring.GetLength();
    struct Follower {
        double position, speed, x, y;
    };
    std::vector<Follower> followers;
    for (int i = 0; i < kFollowers; ++i) followers.push_back({0, double(1 + i % 7), 0, 0});
    for (auto _ : state) {
        for (Follower& f : followers) {
            double factor = PlainAt(points, f.position).speed;
            // The step is the follower's speed scaled by the point's speed as a percentage, then
            // turned into a fraction of the length: speed 7 at a point of 50 moves 3.5 units,
            // which is 3.5 / length of the path.
            f.position += f.speed * (factor / 100.0) / length;
            // Subtracting 1 wraps the position round the closed ring instead of clamping it at the
            // end.
            if (f.position >= 1) f.position -= 1;
            PlainPoint p = PlainAt(points, f.position);
            f.x = p.x;
            f.y = p.y;
        }
        benchmark::DoNotOptimize(followers.data());
    }
}
BENCHMARK(BM_FollowPaths_Reference)->Unit(benchmark::kMicrosecond);

// Prints the usual table, then ours / reference for each pair.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Stores each run's adjusted real time under its name; a later run with the same name replaces
    // an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    // Both benchmarks of a pair report in microseconds, so the printed ratio has no unit and a
    // value above 1 means ours is slower; a pair whose reference is missing or zero is left out.
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* name : {"BM_GridPath", "BM_FollowPaths"}) {
            auto ours = m_times.find(name), reference = m_times.find(std::string(name) + "_Reference");
            if (ours != m_times.end() && reference != m_times.end() && reference->second > 0)
                printf("%s: ours / reference = %.3f\n", name, ours->second / reference->second);
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The custom reporter is passed as the display reporter, so the ratios follow the usual table.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
