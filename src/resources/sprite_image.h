#pragma once
// Images of run-time sprites and backgrounds: PNG data decoded into a
// CBitmap32, with the image's own alpha kept or replaced by an opaque one,
// the background colour removed and the edges smoothed as asked.
#include <cstdint>

class CBitmap32;

struct ImageOptions {
    bool keepAlpha;   // keep the image's alpha; otherwise every pixel starts opaque
    bool removeBack;  // pixels of the bottom-left pixel's colour become fully transparent (CBitmap32::RemoveBack)
    bool smooth;      // pixels around removed ones lose some alpha (CBitmap32::SmoothEdges)
};

// True when the file is in the save folder or in the program folder.
bool Image_FileResolves(const char* name);
// A new bitmap of 32-bit pixels (0xAARRGGBB), or null for a bad size.
CBitmap32* Image_FromPixels(const uint32_t* pixels, int width, int height, const ImageOptions& options);
// A new bitmap of decoded PNG data, or null when it does not decode.
CBitmap32* Image_FromPng(const void* data, int size, const ImageOptions& options);
// The whole file (save folder first, then program folder) as a new bitmap;
// null when it is in neither folder or does not decode.
CBitmap32* Image_FromPngFile(const char* name, const ImageOptions& options);
