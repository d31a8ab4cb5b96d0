#pragma once
// Hand-made "-playback" files: one record per step (the layout of
// world/input_recording.h) holding the mouse of device 0.
#include <cstdint>
#include <string>
#include <vector>

namespace qmtest {

// One step's mouse: the window position, and whether the left button was
// released in that step (a click, as the game and the overlay see it).
struct MouseStep {
    int32_t x = 0, y = 0;
    bool leftReleased = false;
};

// The records of a run whose steps see these mice, in order.
std::vector<uint8_t> MouseRecording(const std::vector<MouseStep>& steps);

}  // namespace qmtest
