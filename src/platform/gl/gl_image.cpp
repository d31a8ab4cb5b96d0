// Textures from image files held in memory: PNG through libpng, DDS with DXT
// blocks or 32-bit pixels.  Every size and offset read from the data is
// checked against the data's length before it is used.
#include <SDL2/SDL.h>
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
#include "platform/png_plain.h"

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

bool ReadPngRows(PngDecode& d, PngSource& source, uint32_t* width, uint32_t* height, PixelOrder order,
                 PixelBlock* block)
{
    if (setjmp(png_jmpbuf(d.png))) return false;
    png_set_read_fn(d.png, &source, PngRead);
    png_set_user_limits(d.png, kMaxImageSide, kMaxImageSide);
    png_read_info(d.png, d.info);
    const uint32_t w = png_get_image_width(d.png, d.info), h = png_get_image_height(d.png, d.info);
    if (w == 0 || h == 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
    SetPngTransforms(d.png, d.info, order);
    if (png_get_rowbytes(d.png, d.info) != size_t(w) * 4) return false;
    const size_t bytes = size_t(w) * h * 4;
    if (block->bytes == nullptr || block->capacity < bytes) {
        block->bytes.reset();
        block->bytes.reset(new uint8_t[bytes]);
        block->capacity = bytes;
    }
    d.rows = new png_bytep[h];
    for (uint32_t y = 0; y < h; ++y) d.rows[y] = block->bytes.get() + size_t(y) * w * 4;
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

// Decodes into `block` (reused when it is large enough); false when the
// data do not decode.
bool DecodePngBlock(const void* data, uint32_t size, uint32_t* width, uint32_t* height, PixelOrder order,
                    PixelBlock* block)
{
    if (data == nullptr || size < kPngSignatureBytes || png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) != 0) {
        return false;
    }
    uint32_t announcedWidth = 0, announcedHeight = 0;
    if (!Png_WithinPixelBudget(static_cast<const uint8_t*>(data), size, &announcedWidth, &announcedHeight)) {
        return false;
    }
    if (order == PixelOrder::Rgba &&
        PngPlain_Decode(static_cast<const uint8_t*>(data), size, kMaxImageSide, block, width, height)) {
        return true;
    }
    PngDecode d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngWarning);
    if (d.png == nullptr) return false;
    d.info = png_create_info_struct(d.png);
    if (d.info == nullptr) return false;
    PngSource source{static_cast<const uint8_t*>(data), size, 0};
    return ReadPngRows(d, source, width, height, order, block);
}

uint8_t* DecodePngAs(const void* data, uint32_t size, uint32_t* width, uint32_t* height, PixelOrder order)
{
    PixelBlock block;
    if (!DecodePngBlock(data, size, width, height, order, &block)) return nullptr;
    return block.bytes.release();
}

// ---- decoding ahead on worker threads ----
//
// Worker threads decode the batch's images in order; with a device, a few
// uploader threads, each with a GL context of its own that shares the
// device's objects, turn decoded images into textures as they finish.  The
// main thread then only wraps each finished texture, in the batch's order.

struct BatchImage {
    EncodedImage encoded;
    size_t bytes = 0;  // the decoded size its header announces (0 when unknown)
    std::unique_ptr<uint8_t[]> pixels;  // R, G, B, A
    size_t capacity = 0;                // of the pixels' block
    uint32_t width = 0, height = 0;
    GLuint name = 0;       // the texture an uploader made of it
    bool started = false;  // by a decoding worker
    bool done = false;     // decoded (pixels null when it did not decode)
    bool uploading = false;
    bool uploaded = false;  // an uploader is through with it (name 0: failed, pixels kept)
    bool counted = false;   // its bytes count in bytesAhead
    bool taken = false;
};

// Decoded pages are large: the workers stay within this many bytes of
// pixels decoded (or being decoded) and not yet uploaded or taken.  One
// image at a time is always allowed, however large.
constexpr size_t kMaxBytesAhead = size_t(64) << 20;
constexpr size_t kMaxWorkers = 8;
// Uploader threads: each costs a hidden window and a context to start
// (about 10 ms of the main thread with a software driver, as much as four
// 1024 x 1024 uploads), so only batches with this much to upload get them.
constexpr size_t kMaxUploaders = 2;
constexpr size_t kMinBytesForUploaders = size_t(64) << 20;

struct Uploader {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::thread thread;
};

struct ImageBatch {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<BatchImage> images;
    size_t next = 0;          // the next image for a decoding worker
    size_t nextTaken = 0;     // where the next image taken is looked for first
    size_t uploadCursor = 0;  // images before it need no uploader
    size_t bytesAhead = 0;
    size_t liveUploaders = 0;
    bool anyTaken = false;
    bool stopping = false;
    std::vector<std::thread> workers;
    std::vector<Uploader> uploaders;
    // Pixel blocks of uploaded images, for the workers to decode into again
    // (fresh memory costs a page fault every 4 KB).
    std::vector<PixelBlock> spares;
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

// Stops counting an image's pixels against the decoding budget.
void Uncount(BatchImage& image)
{
    if (!image.counted) return;
    image.counted = false;
    s_batch.bytesAhead -= image.bytes;
}

// Work for a decoding worker: an image within the budget, or (once every
// image has been started) spare blocks to free.
bool DecodeReady()
{
    if (s_batch.stopping) return true;
    if (s_batch.next >= s_batch.images.size()) return !s_batch.spares.empty();
    return s_batch.bytesAhead == 0 || s_batch.bytesAhead + s_batch.images[s_batch.next].bytes <= kMaxBytesAhead;
}

void DecodeWorker()
{
    std::unique_lock<std::mutex> lock(s_batch.mutex);
    for (;;) {
        s_batch.changed.wait(lock, DecodeReady);
        if (s_batch.stopping) return;
        if (s_batch.next >= s_batch.images.size()) {
            PixelBlock spare = std::move(s_batch.spares.back());
            s_batch.spares.pop_back();
            lock.unlock();
            spare.bytes.reset();  // off the main thread, outside the lock
            lock.lock();
            continue;
        }
        BatchImage& image = s_batch.images[s_batch.next++];
        if (image.taken) continue;
        image.started = true;
        image.counted = true;
        s_batch.bytesAhead += image.bytes;
        const EncodedImage encoded = image.encoded;
        PixelBlock block;
        if (!s_batch.spares.empty()) {
            block = std::move(s_batch.spares.back());
            s_batch.spares.pop_back();
        }
        lock.unlock();
        uint32_t width = 0, height = 0;
        const bool decoded = DecodePngBlock(encoded.data, encoded.size, &width, &height, PixelOrder::Rgba, &block);
        lock.lock();
        if (decoded) {
            image.pixels = std::move(block.bytes);
            image.capacity = block.capacity;
        } else {
            Uncount(image);
            if (block.bytes != nullptr) s_batch.spares.push_back(std::move(block));
        }
        image.width = width;
        image.height = height;
        image.done = true;
        s_batch.changed.notify_all();
    }
}

// The next image an uploader can take, or null.
BatchImage* NextToUpload()
{
    std::vector<BatchImage>& images = s_batch.images;
    auto settled = [](const BatchImage& image) {
        return image.taken || image.uploading || (image.done && image.pixels == nullptr);
    };
    while (s_batch.uploadCursor < s_batch.next && settled(images[s_batch.uploadCursor])) ++s_batch.uploadCursor;
    for (size_t i = s_batch.uploadCursor; i < s_batch.next; ++i) {
        BatchImage& image = images[i];
        if (image.done && !settled(image)) return &image;
    }
    return nullptr;
}

// A texture of the pixels in the uploader's own context, complete before
// this returns (so that the device's context may use it at once); 0 when
// the driver refuses it.
GLuint UploadTexture(const uint8_t* pixels, uint32_t width, uint32_t height)
{
    while (glGetError() != GL_NO_ERROR) {}
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFinish();
    if (glGetError() == GL_NO_ERROR) return name;
    glDeleteTextures(1, &name);
    return 0;
}

void UploadWorker(Uploader* uploader)
{
    const bool current = SDL_GL_MakeCurrent(uploader->window, uploader->context) == 0;
    std::unique_lock<std::mutex> lock(s_batch.mutex);
    while (current) {
        BatchImage* image = nullptr;
        s_batch.changed.wait(lock, [&] { return s_batch.stopping || (image = NextToUpload()) != nullptr; });
        if (s_batch.stopping) break;
        image->uploading = true;
        const uint8_t* pixels = image->pixels.get();
        const uint32_t width = image->width, height = image->height;
        lock.unlock();
        const GLuint name = UploadTexture(pixels, width, height);
        lock.lock();
        image->name = name;
        image->uploaded = true;
        std::unique_ptr<uint8_t[]> spent;
        if (name != 0) {
            Uncount(*image);
            // Decoded into again while images are left; else freed here,
            // off the main thread and outside the lock.
            if (s_batch.next < s_batch.images.size()) {
                s_batch.spares.push_back({std::move(image->pixels), image->capacity});
            } else {
                spent = std::move(image->pixels);
            }
        }
        s_batch.changed.notify_all();
        lock.unlock();
        spent.reset();
        lock.lock();
    }
    --s_batch.liveUploaders;
    s_batch.changed.notify_all();
    lock.unlock();
    if (current) SDL_GL_MakeCurrent(uploader->window, nullptr);
    // SDL keeps its per-thread state (the current context) in a block that
    // only its own threads free when they end.
    SDL_TLSCleanup();
}

// Starts the uploader threads, each on a hidden window's context sharing the
// device's objects.  None when the device or a context cannot be had: the
// main thread then uploads as it takes the images.
void StartUploaders()
{
    DeviceObjects& d = Objects();
    if (!DeviceExists() || d.window == nullptr || !s_batch.uploaders.empty()) return;
    size_t bytes = 0;
    {
        std::lock_guard<std::mutex> lock(s_batch.mutex);
        for (const BatchImage& image : s_batch.images) bytes += image.bytes;
    }
    if (bytes < kMinBytesForUploaders) return;
    // The contexts share with the one current when they are made.
    SDL_GL_MakeCurrent(d.window, static_cast<SDL_GLContext>(d.context));
    int sharing = 0;
    SDL_GL_GetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, &sharing);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    for (size_t i = 0; i < kMaxUploaders; ++i) {
        Uploader uploader;
        uploader.window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (uploader.window == nullptr) break;
        // Made current on this thread by its creation: the device's context
        // is made current again before anything else.
        uploader.context = SDL_GL_CreateContext(uploader.window);
        SDL_GL_MakeCurrent(d.window, static_cast<SDL_GLContext>(d.context));
        if (uploader.context == nullptr) {
            SDL_DestroyWindow(uploader.window);
            break;
        }
        s_batch.uploaders.push_back(std::move(uploader));
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, sharing);
    {
        std::lock_guard<std::mutex> lock(s_batch.mutex);
        s_batch.liveUploaders = s_batch.uploaders.size();
    }
    for (Uploader& uploader : s_batch.uploaders) uploader.thread = std::thread(UploadWorker, &uploader);
}

void StopUploaders()
{
    for (Uploader& uploader : s_batch.uploaders) {
        if (uploader.thread.joinable()) uploader.thread.join();
        SDL_GL_DeleteContext(uploader.context);
        SDL_DestroyWindow(uploader.window);
    }
    s_batch.uploaders.clear();
}

// What the batch has of an image: its texture, or its pixels (R, G, B, A;
// null when they do not decode).
struct TakenImage {
    std::unique_ptr<uint8_t[]> pixels;
    GLuint name = 0;
    uint32_t width = 0, height = 0;
};

// False when no worker has the image: the caller decodes the bytes.
bool TakeFromBatch(const uint8_t* data, uint32_t size, TakenImage* taken)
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
    s_batch.anyTaken = true;
    s_batch.nextTaken = index + 1;
    if (!image.started) {  // no worker had reached it: decoded here
        image.taken = true;
        return false;
    }
    s_batch.changed.wait(lock, [&] {
        return image.done && (image.pixels == nullptr || image.uploaded || s_batch.liveUploaders == 0);
    });
    // An uploader that has begun on it finishes first.
    s_batch.changed.wait(lock, [&] { return !image.uploading || image.uploaded; });
    image.taken = true;
    Uncount(image);
    taken->pixels = std::move(image.pixels);
    taken->name = image.name;
    image.name = 0;
    taken->width = image.width;
    taken->height = image.height;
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
    TakenImage image;
    PixelOrder order = PixelOrder::Rgba;
    if (!TakeFromBatch(data, size, &image)) {
        order = format == kFmtA4R4G4B4 ? PixelOrder::Bgra : PixelOrder::Rgba;
        image.pixels.reset(DecodePngAs(data, size, &image.width, &image.height, order));
    }
    const uint32_t width = image.width, height = image.height;
    if (image.name != 0) {
        GlTexture* texture = format == kFmtA8R8G8B8 ? AdoptTexture(image.name, width, height, format, pool) : nullptr;
        if (texture == nullptr) {
            glDeleteTextures(1, &image.name);
            return TextureFromPng(data, size, format, pool, info);  // decoded here, as any image outside a batch
        }
        *info = {width, height, 32u, 1, format, kResourceTypeTexture, kImagePng};
        return texture;
    }
    std::unique_ptr<uint8_t[]>& pixels = image.pixels;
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
    if (SameBatch(pngs)) {
        StartUploaders();  // the device may have come since it began
        return;
    }
    EndImageBatch();
    // One core is left to the main thread, which meanwhile makes the window
    // and the device (loading the driver) and then wraps the textures.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t threads = std::min<size_t>(cores > 2 ? cores - 1 : cores, kMaxWorkers);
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
    StartUploaders();
}

void EndImageBatch()
{
    {
        std::lock_guard<std::mutex> lock(s_batch.mutex);
        s_batch.stopping = true;
    }
    s_batch.changed.notify_all();
    for (std::thread& worker : s_batch.workers) worker.join();
    StopUploaders();
    std::lock_guard<std::mutex> lock(s_batch.mutex);
    // Textures made and never taken (the load stopped early).
    if (DeviceExists()) {
        for (BatchImage& image : s_batch.images)
            if (image.name != 0) glDeleteTextures(1, &image.name);
    }
    s_batch.workers.clear();
    s_batch.images.clear();
    s_batch.spares.clear();
    s_batch.next = s_batch.nextTaken = s_batch.uploadCursor = s_batch.bytesAhead = s_batch.liveUploaders = 0;
    s_batch.anyTaken = false;
    s_batch.stopping = false;
}

namespace detail {

void StartBatchUploaders()
{
    bool running;
    {
        std::lock_guard<std::mutex> lock(s_batch.mutex);
        running = !s_batch.workers.empty();
    }
    if (running) StartUploaders();
}

}  // namespace detail

GlTexture* CreateTextureFromFileInMemory(const void* data, uint32_t size, Format format, Pool pool, ImageInfo* info)
{
    *info = {};
    if (data == nullptr || size < 4) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes, "DDS ", 4) == 0) return TextureFromDds(bytes, size, pool, info);
    return TextureFromPng(bytes, size, format, pool, info);
}

}  // namespace gl
