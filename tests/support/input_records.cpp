#include "support/input_records.h"

#include <cstring>

#include "world/input_recording.h"

namespace qmtest {

namespace {

// Offsets in a record: the released flags of the 5 x 3 mouse buttons come
// after the 2 + 2050 + 4 + 4 + 3 x 256 + 2 x 20 + 15 bytes before them; the
// window position is the record's last 8 bytes.
constexpr size_t kMouseReleasedAt = 2 + 2050 + 4 + 4 + 3 * 256 + 2 * 20 + 15;
constexpr size_t kMouseXAt = kInputRecordSize - 8;

}  // namespace

std::vector<uint8_t> MouseRecording(const std::vector<MouseStep>& steps) {
    std::vector<uint8_t> bytes(steps.size() * kInputRecordSize, 0);
    for (size_t i = 0; i < steps.size(); ++i) {
        uint8_t* record = bytes.data() + i * kInputRecordSize;
        record[kMouseReleasedAt] = steps[i].leftReleased ? 1 : 0;
        std::memcpy(record + kMouseXAt, &steps[i].x, 4);
        std::memcpy(record + kMouseXAt + 4, &steps[i].y, 4);
    }
    return bytes;
}

}  // namespace qmtest
