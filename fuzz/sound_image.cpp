// Hands arbitrary bytes to the sound device as a sound file image: a damaged
// WAV or AU image must be refused with a loader error, and nothing may read
// outside the image.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/audio_device.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A device that mixes into nothing, whatever the machine has.
    setenv("ALSOFT_DRIVERS", "null", 1);
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    if (!AudioDevice_Open()) abort();
    atexit(AudioDevice_Close);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly the input's size, so that a read past its end is caught.
    std::vector<uint8_t> block(data, data + size);
    AudioDevice_TakeLoaderError();
    uint32_t buffer = AudioDevice_BufferFromImage(block.data(), block.size());
    AudioDevice_TakeLoaderError();
    AudioDevice_TakeError();
    AudioDevice_DeleteBuffer(buffer);
    return 0;
}
