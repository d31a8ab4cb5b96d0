#pragma once
// Device textures: one record per texture of the device layer, made and
// released only by the graphics back end.  The texture table, surfaces and
// the screen itself all hold these records.
#include <cstdint>

struct GlTexture;
struct GlSurface;

// Format kinds: the small numbers the program names texture formats by.
enum TextureKind : int32_t {
    kTextureKindNone = 0,
    kTextureKindDXT1 = 1,
    kTextureKindDXT5 = 5,
    kTextureKindARGB = 6,     // A8R8G8B8, 32-bit
    kTextureKindD32 = 7,
    kTextureKindD24S8 = 8,
    kTextureKindR16F = 9,
    kTextureKindR32F = 10,
    kTextureKindARGB4 = 11,   // A4R4G4B4, 16-bit
};

struct DeviceTexture {
    int32_t kind;
    // bits 0-12 width - 1, bits 13-25 height - 1, bits 26-31 mip levels - 1
    uint32_t packedSize;
    // bit 0: drawn into since its pixels were last resolved for sampling
    uint32_t flags;
    GlTexture* texture;
    // Where drawing lands: the texture itself, or for a render target its own
    // colour surface.  depth is set for render targets only.
    GlSurface* surface;
    GlSurface* depth;
    // The program's copy of the pixels (null for textures decoded from image
    // files); pixels is block rounded up to 16 bytes.
    void* block;
    uint32_t* pixels;
    uint32_t reserved[2];
    DeviceTexture* next;
};

constexpr uint32_t kDeviceTextureRenderedTo = 1;

inline int DeviceTexture_Width(const DeviceTexture* t) { return int(t->packedSize & 0x1FFF) + 1; }
inline int DeviceTexture_Height(const DeviceTexture* t) { return int((t->packedSize >> 13) & 0x1FFF) + 1; }
inline int DeviceTexture_Levels(const DeviceTexture* t) { return int(t->packedSize >> 26) + 1; }

// Filled by image loads for the caller.
struct TextureImageInfo {
    int32_t width;
    int32_t height;
    int32_t depth;          // bits per pixel
    int32_t mipLevels;
    int32_t kind;
    int32_t resourceType;   // -1 for a "RAW " block
    int32_t fileFormat;     // for a "RAW " block: the kind again
};
