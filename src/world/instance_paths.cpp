// Instances follow paths from the path table.
#include "resources/path.h"
#include "world/instance_resources.h"

// The length is written only when the path exists; otherwise *length is left unchanged.
bool InstancePath_Length(int32_t path, double* length) {
    const CPath* data = Path_Data(path);
    if (data == nullptr) return false;
    *length = data->GetLength();
    return true;
}

PathPoint InstancePath_Point(int32_t path, double position) {
    const CPath* data = Path_Data(path);
    // A missing path gives the default point: (0, 0) with speed 100.
    if (data == nullptr) return PathPoint();
    // The position is narrowed to float for the path's own lookup.
    PathPosition p = data->GetPosition(static_cast<float>(position));
    return {p.x, p.y, p.speed};
}
