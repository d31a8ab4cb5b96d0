// Textures from image files held in memory: PNG through libpng, DDS with DXT
// blocks or 32-bit pixels.  Every size and offset read from the data is
// checked against the data's length before it is used.
#include <png.h>

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gl/gl_internal.h"

namespace gl {

using namespace detail;

namespace {

// The largest image side decoded; larger images are refused rather than
// allocated.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint32_t kPngSignatureBytes = 8;
constexpr uint32_t kDdsHeaderBytes = 128;   // magic and the 124-byte header
constexpr uint32_t kDdsFourCC = 0x4;
constexpr uint32_t kDdsRgb = 0x40;

struct PngSource {
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
};

void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "read past the end");
    std::memcpy(out, source->data + source->position, count);
    source->position += uint32_t(count);
}

void PngWarning(png_structp, png_const_charp) {}

// Everything that lives across the longjmp of a libpng error is kept here.
struct PngDecode {
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t* pixels = nullptr;
    png_bytep* rows = nullptr;
    ~PngDecode()
    {
        delete[] rows;
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    }
};

void SetPngTransforms(png_structp png, png_infop info)
{
    const int type = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

bool DecodePngInto(PngDecode& d, PngSource& source, uint32_t* width, uint32_t* height)
{
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &source, PngRead);
    png_set_user_limits(d.png, kMaxImageSide, kMaxImageSide);
    png_read_info(d.png, d.info);
    const uint32_t w = png_get_image_width(d.png, d.info), h = png_get_image_height(d.png, d.info);
    if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
    SetPngTransforms(d.png, d.info);
    if (png_get_rowbytes(d.png, d.info) != size_t(w) * 4) return false;
    d.pixels = new uint8_t[size_t(w) * h * 4];
    d.rows = new png_bytep[h];
    for (uint32_t y = 0; y < h; ++y) d.rows[y] = d.pixels + size_t(y) * w * 4;
    png_read_image(d.png, d.rows);
    *width = w;
    *height = h;
    return true;
}

struct DdsImage {
    uint32_t width, height, mipLevels;
    Format format;
    const uint8_t* data;
    uint32_t bytes;
};

bool ParseDds(const uint8_t* data, uint32_t size, DdsImage* image)
{
    if (size < kDdsHeaderBytes || std::memcmp(data, "DDS ", 4) != 0 || ReadLittle32(data + 4) != 124) return false;
    image->height = ReadLittle32(data + 12);
    image->width = ReadLittle32(data + 16);
    image->mipLevels = ReadLittle32(data + 28) != 0 ? ReadLittle32(data + 28) : 1;
    const uint8_t* pf = data + 76;
    const uint32_t flags = ReadLittle32(pf + 4), fourCC = ReadLittle32(pf + 8);
    if (image->width == 0 || image->height == 0 || image->width > kMaxImageSide || image->height > kMaxImageSide) {
        return false;
    }
    if ((flags & kDdsFourCC) != 0) {
        if (fourCC != kFmtDXT1 && fourCC != kFmtDXT2 && fourCC != kFmtDXT3 && fourCC != kFmtDXT4 && fourCC != kFmtDXT5) {
            return false;
        }
        image->format = Format(fourCC);
        image->bytes = CompressedSize(image->format, image->width, image->height);
    } else if ((flags & kDdsRgb) != 0 && ReadLittle32(pf + 12) == 32 && ReadLittle32(pf + 16) == 0x00FF0000u) {
        image->format = ReadLittle32(pf + 28) != 0 ? kFmtA8R8G8B8 : kFmtX8R8G8B8;
        image->bytes = image->width * image->height * 4;
    } else {
        return false;
    }
    if (image->bytes > size - kDdsHeaderBytes) return false;
    image->data = data + kDdsHeaderBytes;
    return true;
}

// Converts B, G, R, A pixels into A4R4G4B4 words in place (the buffer shrinks).
void PackArgb4(uint8_t* pixels, uint32_t count)
{
    auto* out = reinterpret_cast<uint8_t*>(pixels);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + size_t(i) * 4;
        const uint16_t word = uint16_t((p[3] >> 4) << 12 | (p[2] >> 4) << 8 | (p[1] >> 4) << 4 | (p[0] >> 4));
        out[i * 2] = uint8_t(word & 0xFF);
        out[i * 2 + 1] = uint8_t(word >> 8);
    }
}

GlTexture* TextureFromPixels(const uint8_t* pixels, uint32_t width, uint32_t height, Format format, Pool pool)
{
    uint32_t error = 0;
    GlTexture* texture = CreateTexture(width, height, 1, 0, format, pool, &error);
    if (texture == nullptr) return nullptr;
    if (WriteWholeTexture(texture, pixels)) return texture;
    LockedRect locked{};
    if (!LockRect(texture, 0, &locked)) {
        Release(texture);
        return nullptr;
    }
    std::memcpy(locked.bits, pixels, texture->store.size());
    UnlockRect(texture, 0);
    return texture;
}

// ---- decoding ahead on worker threads ----

struct BatchImage {
    EncodedImage encoded;
    std::unique_ptr<uint8_t[]> pixels;
    uint32_t width = 0, height = 0;
    bool started = false;
    bool done = false;
    bool taken = false;
};

// Decoded pages are large: the workers keep at most this many images ahead
// of the ones taken, so the pixels waiting stay within a few pages.
constexpr size_t kMaxAhead = 8;

struct ImageBatch {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<BatchImage> images;
    size_t next = 0;   // the next image for a worker
    size_t taken = 0;  // images taken so far (in any order)
    bool stopping = false;
    std::vector<std::thread> workers;
};
ImageBatch s_batch;

bool IsPng(const EncodedImage& image)
{
    return image.data != nullptr && image.size >= kPngSignatureBytes &&
           png_sig_cmp(static_cast<png_const_bytep>(image.data), 0, 8) == 0;
}

void DecodeWorker()
{
    std::unique_lock<std::mutex> lock(s_batch.mutex);
    for (;;) {
        s_batch.changed.wait(lock, [] {
            return s_batch.stopping ||
                   (s_batch.next < s_batch.images.size() && s_batch.next < s_batch.taken + kMaxAhead);
        });
        if (s_batch.stopping) return;
        BatchImage& image = s_batch.images[s_batch.next++];
        if (image.taken) continue;
        image.started = true;
        const EncodedImage encoded = image.encoded;
        lock.unlock();
        uint32_t width = 0, height = 0;
        uint8_t* pixels = DecodePng(encoded.data, encoded.size, &width, &height);
        lock.lock();
        image.pixels.reset(pixels);
        image.width = width;
        image.height = height;
        image.done = true;
        s_batch.changed.notify_all();
    }
}

// The pixels of an image of the batch (null when they do not decode), or
// false when the bytes are not one of its images: the caller decodes them.
bool TakeFromBatch(const uint8_t* data, uint32_t size, std::unique_ptr<uint8_t[]>* pixels, uint32_t* width,
                   uint32_t* height)
{
    std::unique_lock<std::mutex> lock(s_batch.mutex);
    auto found = std::find_if(s_batch.images.begin(), s_batch.images.end(), [&](const BatchImage& image) {
        return image.encoded.data == data && image.encoded.size == size && !image.taken;
    });
    if (found == s_batch.images.end()) return false;
    BatchImage& image = *found;
    image.taken = true;
    ++s_batch.taken;
    s_batch.changed.notify_all();
    if (!image.started) return false;  // no worker had reached it: decoded here
    s_batch.changed.wait(lock, [&] { return image.done; });
    *pixels = std::move(image.pixels);
    *width = image.width;
    *height = image.height;
    return true;
}

GlTexture* TextureFromPng(const uint8_t* data, uint32_t size, Format format, Pool pool, ImageInfo* info)
{
    uint32_t width = 0, height = 0;
    std::unique_ptr<uint8_t[]> pixels;
    if (!TakeFromBatch(data, size, &pixels, &width, &height)) pixels.reset(DecodePng(data, size, &width, &height));
    if (pixels == nullptr) return nullptr;
    if (format != kFmtA4R4G4B4) format = kFmtA8R8G8B8;
    if (format == kFmtA4R4G4B4) PackArgb4(pixels.get(), width * height);
    *info = {width, height, format == kFmtA4R4G4B4 ? 16u : 32u, 1, format, kResourceTypeTexture, kImagePng};
    return TextureFromPixels(pixels.get(), width, height, format, pool);
}

GlTexture* TextureFromDds(const uint8_t* data, uint32_t size, Pool pool, ImageInfo* info)
{
    DdsImage image{};
    if (!ParseDds(data, size, &image)) return nullptr;
    *info = {image.width, image.height, IsCompressed(image.format) ? 0u : 32u, image.mipLevels, image.format,
             kResourceTypeTexture, kImageDds};
    return TextureFromPixels(image.data, image.width, image.height, image.format, pool);
}

}  // namespace

uint8_t* DecodePng(const void* data, uint32_t size, uint32_t* width, uint32_t* height)
{
    if (data == nullptr || size < kPngSignatureBytes || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) {
        return nullptr;
    }
    PngDecode d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngWarning);
    if (d.png == nullptr) return nullptr;
    d.info = png_create_info_struct(d.png);
    if (d.info == nullptr) return nullptr;
    PngSource source{static_cast<const uint8_t*>(data), size, 0};
    if (!DecodePngInto(d, source, width, height)) {
        delete[] d.pixels;
        return nullptr;
    }
    return d.pixels;
}

void BeginImageBatch(const EncodedImage* images, size_t count)
{
    EndImageBatch();
    size_t pngs = 0;
    for (size_t i = 0; i < count; ++i) pngs += IsPng(images[i]) ? 1 : 0;
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), 8);
    // One image gains nothing from a thread of its own.
    if (pngs < 2 || threads < 2) return;
    {
        std::lock_guard<std::mutex> lock(s_batch.mutex);
        for (size_t i = 0; i < count; ++i) {
            if (!IsPng(images[i])) continue;
            s_batch.images.emplace_back();
            s_batch.images.back().encoded = images[i];
        }
    }
    for (size_t i = 0; i < std::min(threads, pngs); ++i) s_batch.workers.emplace_back(DecodeWorker);
}

void EndImageBatch()
{
    {
        std::lock_guard<std::mutex> lock(s_batch.mutex);
        s_batch.stopping = true;
    }
    s_batch.changed.notify_all();
    for (std::thread& worker : s_batch.workers) worker.join();
    std::lock_guard<std::mutex> lock(s_batch.mutex);
    s_batch.workers.clear();
    s_batch.images.clear();
    s_batch.next = s_batch.taken = 0;
    s_batch.stopping = false;
}

GlTexture* CreateTextureFromFileInMemory(const void* data, uint32_t size, Format format, Pool pool, ImageInfo* info)
{
    *info = {};
    if (data == nullptr || size < 4) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes, "DDS ", 4) == 0) return TextureFromDds(bytes, size, pool, info);
    return TextureFromPng(bytes, size, format, pool, info);
}

}  // namespace gl
