#pragma once
// Screenshots: a rectangle of the drawing area (the screen texture) written
// as a 24-bit BMP file into the save folder, whatever the name's extension.
#include <cstdint>

enum class ScreenSaveResult {
    kWritten,
    kNothingToSave,   // the rectangle has no area inside the drawing area, or nothing could be read
    kWriteFailed,     // the file could not be written (reported on the debug console)
};

// The whole drawing area.
ScreenSaveResult GR_Screen_Save(const char* name);
// The rectangle clipped to the drawing area first.
ScreenSaveResult GR_Screen_Save_Part(const char* name, int x, int y, int width, int height);

// Writes w x h 0xAARRGGBB pixels (rows from the top) as a 24-bit BMP file
// into the save folder; false when it cannot.
bool GR_Save_BMP(const char* name, const uint32_t* pixels, int width, int height);
// Encodes 0xAARRGGBB pixels (rows from the top) as a PNG image in a new
// memory-manager block; null when it cannot.
uint8_t* PNG_Encode(const uint32_t* pixels, int width, int height, int* size);
