#include "resources/sprite_image.h"

#include <cstring>

#include "foundation/confined_file.h"
#include "foundation/memory_manager.h"
#include "graphics/bitmap32.h"
#include "graphics/graphics.h"

namespace {

constexpr uint32_t kAlphaMask = 0xFF000000u;
// Largest side of an image made into a sprite or background; no texture is
// larger, and the limit keeps width x height far inside 32 bits.
constexpr int kMaxImageSide = 16384;

}  // namespace

bool Image_FileResolves(const char* name)
{
    return name != nullptr && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name));
}

CBitmap32* Image_FromPixels(const uint32_t* pixels, int width, int height, const ImageOptions& options)
{
    if (pixels == nullptr || width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return nullptr;
    auto* bitmap = new CBitmap32(width, height, 0);
    uint32_t* out = bitmap->GetData().pixels;
    if (out == nullptr) {
        delete bitmap;
        return nullptr;
    }
    memcpy(out, pixels, size_t(width) * height * 4);
    if (!options.keepAlpha)
        for (size_t i = 0; i < size_t(width) * height; ++i) out[i] |= kAlphaMask;
    // The removed background's pixels take a neighbour's colour, so that
    // filtering at the cut edge blends towards the image, not the old back.
    if (options.removeBack) bitmap->RemoveBack();
    if (options.removeBack && options.smooth) bitmap->SmoothEdges();
    return bitmap;
}

CBitmap32* Image_FromPng(const void* data, int size, const ImageOptions& options)
{
    int width = 0, height = 0;
    PNG_Free();  // one image is open at a time; never take over someone else's
    const uint32_t* pixels = PNG_LoadToBitmap(data, size, &width, &height, 0);
    CBitmap32* bitmap = pixels != nullptr ? Image_FromPixels(pixels, width, height, options) : nullptr;
    PNG_Free();
    return bitmap;
}

CBitmap32* Image_FromPngFile(const char* name, const ImageOptions& options)
{
    if (name == nullptr) return nullptr;
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadSaveThenBundleFile(name, &size);
    if (data == nullptr) return nullptr;
    CBitmap32* bitmap = Image_FromPng(data, size, options);
    MEM_FREE(data);
    return bitmap;
}
