/*
 * Shows splash text and pictures over the game window. Files come from the save folder first, then
 * from the game's own files. A missing file gives false. A file that exists still gives true when
 * no overlay can show it. Text is drawn into a canvas in the settings' colour and size. Images are
 * PNG-decoded and copied before the decoder frees them. Splash_ShowVideo only checks that the file
 * can be read.
 */
#include "services/splash.h"

#include <vector>

#include "foundation/confined_file.h"
#include "foundation/memory_manager.h"
#include "graphics/graphics.h"
#include "platform/text_canvas.h"
#include "services/dialog_overlay.h"

namespace {

constexpr int kTextMargin = 16;
constexpr uint32_t kOpaque = 0xFF000000u;

// The file's bytes from the save folder, then the game's; false when missing.
bool ReadFile(const char* name, std::string* bytes) {
    if (name == nullptr || name[0] == '\0') return false;
    int32_t size = 0;
    uint8_t* data = LoadSave_ReadSaveThenBundleFile(name, &size);
    if (data == nullptr) return false;
    bytes->assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
    // The bytes are now in the string, so the loaded buffer is released at once.
    MEM_FREE(data);
    return true;
}

// A script colour (blue in bits 16-23) as a pixel word.
uint32_t Pixel(int32_t colour) {
    uint32_t c = static_cast<uint32_t>(colour);
    return kOpaque | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

void SplashSize(int* width, int* height) {
    const SplashSettings& settings = Splash_Settings();
    Graphics::GetScreenSize(width, height);
    // A positive width or height in the settings overrides the screen size. Zero keeps the screen
    // size.
    if (settings.width > 0) *width = settings.width;
    if (settings.height > 0) *height = settings.height;
}

}  // namespace

SplashSettings& Splash_Settings() {
    static SplashSettings settings;
    return settings;
}

void Splash_PaintText(const std::string& text, int width, int height, TextCanvas* canvas) {
    uint32_t background = Pixel(Splash_Settings().colour);
    *canvas = TextCanvas(width, height, background);
    // The pixel has red in bits 16-23, after Pixel's byte swap.
    uint32_t r = background >> 16 & 0xFF, g = background >> 8 & 0xFF, b = background & 0xFF;
    // Weighted brightness, with weights summing to 1000. A sum below 128000 (mid-grey) gets white
    // ink: pure blue gives 29070, so white; yellow gives 225930, so black.
    uint32_t ink = r * 299 + g * 587 + b * 114 < 128000 ? 0xFFFFFFFFu : 0xFF000000u;
    int y = kTextMargin;
    size_t start = 0;
    // Stops at the bottom edge. Using <= lets text that ends in a newline draw one final empty
    // line.
    while (start <= text.size() && y < height) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Removes the carriage return of a CRLF line ending.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        canvas->DrawText(kTextMargin, y, line, ink, kTextMargin, width - kTextMargin);
        y += Text_LineHeight();
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

bool Splash_ShowText(const char* name, int32_t delayMs) {
    std::string text;
    if (!ReadFile(name, &text)) return false;
    if (!DialogOverlay_Available()) return true;
    int width = 0, height = 0;
    SplashSize(&width, &height);
    if (width <= 0 || height <= 0) return true;
    TextCanvas canvas(0, 0, 0);
    Splash_PaintText(text, width, height, &canvas);
    const SplashSettings& settings = Splash_Settings();
    DialogOverlay_ShowPicture(canvas.Pixels().data(), width, height, delayMs, settings.stopKey, settings.stopMouse);
    return true;
}

bool Splash_ShowImage(const char* name, int32_t delayMs) {
    std::string bytes;
    if (!ReadFile(name, &bytes)) return false;
    if (!DialogOverlay_Available()) return true;
    int width = 0, height = 0;
    uint32_t* pixels = PNG_LoadToBitmap(bytes.data(), static_cast<int>(bytes.size()), &width, &height, 0);
    if (pixels != nullptr && width > 0 && height > 0) {
        // PNG_Free releases the decoder's image, so the picture keeps a copy.
        std::vector<uint32_t> copy(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height));
        PNG_Free();
        const SplashSettings& settings = Splash_Settings();
        DialogOverlay_ShowPicture(copy.data(), width, height, delayMs, settings.stopKey, settings.stopMouse);
    }
    return true;
}

bool Splash_ShowVideo(const char* name) {
    std::string bytes;
    return ReadFile(name, &bytes);
}
