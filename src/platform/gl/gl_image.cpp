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

// Pixels for a texture upload come out as R, G, B, A: the order this
// driver keeps 32-bit textures in, so the upload is a plain copy.  Every
// other user of decoded pixels wants B, G, R, A.
enum class PixelOrder { Bgra, Rgba };

void SetPngTransforms(png_structp png, png_infop info, PixelOrder order)
{
    const int type = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (type == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (order == PixelOrder::Bgra) png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

bool DecodePngInto(PngDecode& d, PngSource& source, uint32_t* width, uint32_t* height, PixelOrder order)
{
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &source, PngRead);
    png_set_user_limits(d.png, kMaxImageSide, kMaxImageSide);
    png_read_info(d.png, d.info);
    const uint32_t w = png_get_image_width(d.png, d.info), h = png_get_image_height(d.png, d.info);
    if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
    SetPngTransforms(d.png, d.info, order);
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

// R, G, B, A pixels to B, G, R, A (and back), in place.
void SwapRedBlue(uint8_t* pixels, size_t count)
{
    for (size_t i = 0; i < count; ++i) std::swap(pixels[i * 4], pixels[i * 4 + 2]);
}

// `order` describes `pixels`; R, G, B, A is only ever handed over for
// 32-bit formats.
GlTexture* TextureFromPixels(const uint8_t* pixels, uint32_t width, uint32_t height, Format format, Pool pool,
                             PixelOrder order = PixelOrder::Bgra)
{
    uint32_t error = 0;
    GlTexture* texture = CreateTexture(width, height, 1, 0, format, pool, &error);
    if (texture == nullptr) return nullptr;
    if (WriteWholeTexture(texture, pixels, order == PixelOrder::Rgba)) return texture;
    LockedRect locked{};
    if (!LockRect(texture, 0, &locked)) {
        Release(texture);
        return nullptr;
    }
    std::memcpy(locked.bits, pixels, texture->store.size());
    if (order == PixelOrder::Rgba) SwapRedBlue(static_cast<uint8_t*>(locked.bits), size_t(width) * height);
    UnlockRect(texture, 0);
    return texture;
}

uint8_t* DecodePngAs(const void* data, uint32_t size, uint32_t* width, uint32_t* height, PixelOrder order)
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
    if (!DecodePngInto(d, source, width, height, order)) {
        delete[] d.pixels;
        return nullptr;
    }
    return d.pixels;
}

// ---- decoding ahead on worker threads ----

struct BatchImage {
    EncodedImage encoded;
    size_t bytes = 0;  // the decoded size its header announces (0 when unknown)
    std::unique_ptr<uint8_t[]> pixels;  // R, G, B, A
    uint32_t width = 0, height = 0;
    bool started = false;
    bool done = false;
    bool taken = false;
};

// Decoded pages are large: the workers stay within this many bytes of
// pixels decoded (or being decoded) and not yet taken.  One image at a time
// is always allowed, however large.
constexpr size_t kMaxBytesAhead = size_t(192) << 20;
constexpr size_t kMaxWorkers = 8;

struct ImageBatch {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<BatchImage> images;
    size_t next = 0;        // the next image for a worker
    size_t nextTaken = 0;   // where the next image taken is looked for first
    size_t bytesAhead = 0;  // of images started and not yet taken
    bool anyTaken = false;
    bool stopping = false;
    std::vector<std::thread> workers;
};
// Never destroyed: a run that ends (exit) with workers still going must not
// meet their threads' destructors.
ImageBatch& s_batch = *new ImageBatch;

bool IsPng(const EncodedImage& image)
{
    return image.data != nullptr && image.size >= kPngSignatureBytes &&
           png_sig_cmp(static_cast<png_const_bytep>(image.data), 0, 8) == 0;
}

// The size the image header announces, decoded to 32-bit pixels.
size_t AnnouncedBytes(const EncodedImage& image)
{
    constexpr uint32_t kHeaderEnd = 24;  // signature, chunk length and type, width, height
    const auto* bytes = static_cast<const uint8_t*>(image.data);
    if (image.size < kHeaderEnd || std::memcmp(bytes + 12, "IHDR", 4) != 0) return 0;
    auto big = [&](uint32_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    return size_t(std::min(big(16), kMaxImageSide)) * std::min(big(20), kMaxImageSide) * 4;
}

bool WorkReady()
{
    if (s_batch.stopping) return true;
    if (s_batch.next >= s_batch.images.size()) return false;
    return s_batch.bytesAhead == 0 || s_batch.bytesAhead + s_batch.images[s_batch.next].bytes <= kMaxBytesAhead;
}

void DecodeWorker()
{
    std::unique_lock<std::mutex> lock(s_batch.mutex);
    for (;;) {
        s_batch.changed.wait(lock, WorkReady);
        if (s_batch.stopping) return;
        BatchImage& image = s_batch.images[s_batch.next++];
        if (image.taken) continue;
        image.started = true;
        s_batch.bytesAhead += image.bytes;
        const EncodedImage encoded = image.encoded;
        lock.unlock();
        uint32_t width = 0, height = 0;
        uint8_t* pixels = DecodePngAs(encoded.data, encoded.size, &width, &height, PixelOrder::Rgba);
        lock.lock();
        image.pixels.reset(pixels);
        image.width = width;
        image.height = height;
        image.done = true;
        s_batch.changed.notify_all();
    }
}

// The pixels (R, G, B, A) of an image of the batch (null when they do not
// decode), or false when no worker has them: the caller decodes the bytes.
bool TakeFromBatch(const uint8_t* data, uint32_t size, std::unique_ptr<uint8_t[]>* pixels, uint32_t* width,
                   uint32_t* height)
{
    std::unique_lock<std::mutex> lock(s_batch.mutex);
    std::vector<BatchImage>& images = s_batch.images;
    auto matches = [&](const BatchImage& image) {
        return image.encoded.data == data && image.encoded.size == size && !image.taken;
    };
    // Images are nearly always taken in the batch's order.
    size_t index = s_batch.nextTaken;
    if (index >= images.size() || !matches(images[index])) {
        index = size_t(std::find_if(images.begin(), images.end(), matches) - images.begin());
        if (index == images.size()) return false;
    }
    BatchImage& image = images[index];
    image.taken = true;
    s_batch.anyTaken = true;
    s_batch.nextTaken = index + 1;
    if (!image.started) return false;  // no worker had reached it: decoded here
    s_batch.changed.wait(lock, [&] { return image.done; });
    *pixels = std::move(image.pixels);
    *width = image.width;
    *height = image.height;
    s_batch.bytesAhead -= image.bytes;
    s_batch.changed.notify_all();
    return true;
}

// Whether the batch running holds exactly these images, none taken yet (it
// was begun before the textures could be made).
bool SameBatch(const std::vector<EncodedImage>& pngs)
{
    std::lock_guard<std::mutex> lock(s_batch.mutex);
    if (s_batch.workers.empty() || s_batch.anyTaken || s_batch.images.size() != pngs.size()) return false;
    for (size_t i = 0; i < pngs.size(); ++i) {
        if (s_batch.images[i].encoded.data != pngs[i].data || s_batch.images[i].encoded.size != pngs[i].size) {
            return false;
        }
    }
    return true;
}

GlTexture* TextureFromPng(const uint8_t* data, uint32_t size, Format format, Pool pool, ImageInfo* info)
{
    if (format != kFmtA4R4G4B4) format = kFmtA8R8G8B8;
    uint32_t width = 0, height = 0;
    std::unique_ptr<uint8_t[]> pixels;
    PixelOrder order = PixelOrder::Rgba;
    if (!TakeFromBatch(data, size, &pixels, &width, &height)) {
        order = format == kFmtA4R4G4B4 ? PixelOrder::Bgra : PixelOrder::Rgba;
        pixels.reset(DecodePngAs(data, size, &width, &height, order));
    }
    if (pixels == nullptr) return nullptr;
    if (format == kFmtA4R4G4B4) {
        if (order == PixelOrder::Rgba) SwapRedBlue(pixels.get(), size_t(width) * height);
        PackArgb4(pixels.get(), width * height);
        order = PixelOrder::Bgra;
    }
    *info = {width, height, format == kFmtA4R4G4B4 ? 16u : 32u, 1, format, kResourceTypeTexture, kImagePng};
    return TextureFromPixels(pixels.get(), width, height, format, pool, order);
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
    return DecodePngAs(data, size, width, height, PixelOrder::Bgra);
}

void BeginImageBatch(const EncodedImage* images, size_t count)
{
    std::vector<EncodedImage> pngs;
    for (size_t i = 0; i < count; ++i)
        if (IsPng(images[i])) pngs.push_back(images[i]);
    if (SameBatch(pngs)) return;
    EndImageBatch();
    const size_t threads = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), kMaxWorkers);
    // One image gains nothing from a thread of its own.
    if (pngs.size() < 2 || threads < 2) return;
    {
        std::lock_guard<std::mutex> lock(s_batch.mutex);
        for (const EncodedImage& png : pngs) {
            s_batch.images.emplace_back();
            s_batch.images.back().encoded = png;
            s_batch.images.back().bytes = AnnouncedBytes(png);
        }
    }
    for (size_t i = 0; i < std::min(threads, pngs.size()); ++i) s_batch.workers.emplace_back(DecodeWorker);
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
    s_batch.next = s_batch.nextTaken = s_batch.bytesAhead = 0;
    s_batch.anyTaken = false;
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
