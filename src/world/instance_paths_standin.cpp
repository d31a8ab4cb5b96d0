// Stand-in for the path module: a path is a polyline through points that
// tests register, with the speed factor interpolated between them.  The
// path module replaces these bodies with calls to its table.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "world/instance_resources.h"

namespace {

// Registered points by path index, each list in path order. As a function-local static it is built
// on first use.
std::map<int32_t, std::vector<PathPoint>>& Paths() {
    static std::map<int32_t, std::vector<PathPoint>> paths;
    return paths;
}

double SegmentLength(const PathPoint& a, const PathPoint& b) { return std::hypot(b.x - a.x, b.y - a.y); }

}  // namespace

bool InstancePath_Length(int32_t path, double* length) {
    auto found = Paths().find(path);
    if (found == Paths().end()) return false;
    const std::vector<PathPoint>& points = found->second;
    *length = 0;
    // The length is the sum of the segment lengths. A path with one point, or an empty one,
    // answers 0 and still returns true.
    for (size_t i = 1; i < points.size(); ++i) *length += SegmentLength(points[i - 1], points[i]);
    return true;
}

PathPoint InstancePath_Point(int32_t path, double position) {
    auto found = Paths().find(path);
    if (found == Paths().end() || found->second.empty()) return PathPoint();
    const std::vector<PathPoint>& points = found->second;
    double total = 0;
    InstancePath_Length(path, &total);
    // Example: points (0,0), (30,0), (30,40) give a total of 70. Position 0.5 wants 35, which
    // passes the first segment (35 > 30) and leaves 5 for the second. That gives t = 5/40 and the
    // point (30, 5), with the speed taken at the same t.
    double wanted = std::clamp(position, 0.0, 1.0) * total;
    for (size_t i = 1; i < points.size(); ++i) {
        double length = SegmentLength(points[i - 1], points[i]);
        // Segments of zero length, from repeated points, are stepped over, so t never divides by
        // zero.
        if (wanted <= length && length > 0) {
            double t = wanted / length;
            const PathPoint& a = points[i - 1];
            const PathPoint& b = points[i];
            return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.speed + (b.speed - a.speed) * t};
        }
        wanted -= length;
    }
    // This point is reached for a single-point path, when every segment has zero length, or when
    // rounding leaves wanted just past the last segment.
    return points.back();
}

void InstancePathsStandIn_Set(int32_t path, const PathPoint* points, int32_t count) {
    // Replaces any points registered earlier under this index with a copy of the count points.
    Paths()[path] = std::vector<PathPoint>(points, points + count);
}

// Forgets every path, so later lookups answer false or the default point.
void InstancePathsStandIn_Clear() { Paths().clear(); }
