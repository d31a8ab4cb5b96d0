// Feeds arbitrary bytes to both passes over the game data file: the loader
// must refuse a damaged file with a message and never read outside the block.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "resources/code_link.h"
#include "resources/game_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A name the runtime does not know ends a real run at once; here the load
    // must simply fail, so that the fuzzer goes on.
    Code_SetLinkFailureEnd([](const char*) {});
    // The loader's console lines would drown the fuzzer's own.
    if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A block of exactly the input's size, so that a read past its end is caught.
    std::vector<uint8_t> block(data, data + size);
    uint8_t* bytes = block.empty() ? nullptr : block.data();
    uint32_t length = static_cast<uint32_t>(block.size());
    Code_LoadFromWad(bytes, length);
    Wad_ProcessChunks(bytes, length);  // also after a failed pass 1: it must hold up alone
    Wad_Free();
    return 0;
}
