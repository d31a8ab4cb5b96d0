// Reads arbitrary bytes as a 3-D model file and replays the commands into a
// recording (no device: the geometry is built, nothing is drawn).  Damaged
// counts, lines and numbers must end in a smaller model or none: never a
// crash, a hang or an access outside a buffer.
#include <cstddef>
#include <cstdint>

#include "graphics/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int model = Model_Create();
    if (Model_LoadText(model, reinterpret_cast<const char*>(data), size)) {
        Model_Draw(model, 0, 0, 0, -1);
        Model_Draw(model, 1, 2, 3, -1);
    }
    return 0;
}
