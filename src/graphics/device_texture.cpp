// Device textures: creation, upload through a system-memory staging texture,
// the "RAW " texture block, image files, release, and read-back of the screen
// and of surfaces.
#include <cstring>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"
#include "platform/gl/gl_device.h"

namespace Graphics {

namespace {

// Packed sides are stored minus one in 13 bits, so a side from 1 to 8192 fits; height sits above
// width and the mip count above both, as DeviceTexture_Width, _Height and _Levels unpack them.
constexpr uint32_t kPackedSideMask = 0x1FFF;
constexpr int kPackedHeightShift = 13;
constexpr int kPackedLevelsShift = 26;
constexpr uint32_t kPackedLevelsMask = 0x3F;
// NewRecord allocates this many extra bytes so the pixels can start on the next 16-byte boundary
// and still have width * height * 4 bytes behind them.
constexpr int kPixelBlockAlignment = 16;
// "RAW " block: magic, width, height, pixel format, then the pixels.
constexpr uint32_t kRawHeaderBytes = 16;
// Pixel format codes in the "RAW " header: 0 is 32 bits per pixel, 1 is 16; any other value makes
// LoadRawBlock fail.
constexpr uint32_t kRawPixels32 = 0;
constexpr uint32_t kRawPixels16 = 1;

// Singly linked through DeviceTexture::next: NewRecord pushes at the head, Unlink removes, and
// FreeAllTextures empties it by freeing the head until none is left.
DeviceTexture* s_textures = nullptr;   // every record, newest first
// The lockable surface read-backs copy through, kept while reads keep its size.
GlSurface* s_readStaging = nullptr;

// Reuses the shared lockable 32-bit surface while its size matches, otherwise releases it and
// makes one at exactly width x height, so alternating sizes remake it on each call; a failed
// creation leaves s_readStaging null.
GlSurface* ReadStaging(int width, int height)
{
    if (s_readStaging != nullptr && gl::SurfaceWidth(s_readStaging) == uint32_t(width) &&
        gl::SurfaceHeight(s_readStaging) == uint32_t(height)) {
        return s_readStaging;
    }
    gl::Release(s_readStaging);
    s_readStaging = gl::CreateRenderTarget(uint32_t(width), uint32_t(height), gl::kFmtA8R8G8B8, 0, true);
    return s_readStaging;
}

// Any kind not listed passes through unchanged as the device format value, so kind 21 becomes
// gl::Format(21).
gl::Format FormatOfKind(int kind)
{
    switch (kind) {
    case 0: return gl::Format(-1);
    case 1: return gl::kFmtDXT1;
    case 2: return gl::kFmtDXT2;
    case 3: return gl::kFmtDXT3;
    case 4: return gl::kFmtDXT4;
    case 5: return gl::kFmtDXT5;
    case kTextureKindARGB: return gl::kFmtA8R8G8B8;
    case kTextureKindD32: return gl::kFmtD32;
    case kTextureKindD24S8: return gl::kFmtD24S8;
    case kTextureKindR16F: return gl::kFmtR16F;
    case kTextureKindR32F: return gl::kFmtR32F;
    case kTextureKindARGB4: return gl::kFmtA4R4G4B4;
    default: return gl::Format(kind);
    }
}

// Example: width 256, height 128, levels 0 gives 255 | 127 << 13 with a level field of 0; levels
// of 0 and 1 both store 0, so DeviceTexture_Levels reads either back as 1.
uint32_t PackSize(int width, int height, int levels)
{
    const uint32_t levelBits = uint32_t(levels > 0 ? levels - 1 : 0) & kPackedLevelsMask;
    return (uint32_t(width - 1) & kPackedSideMask) | (uint32_t(height - 1) & kPackedSideMask) << kPackedHeightShift |
           levelBits << kPackedLevelsShift;
}

// The record is linked even when the pixel block cannot be allocated; pixels is then null, which
// CopyToTexture refuses.
DeviceTexture* NewRecord(int width, int height, int levels, int kind, bool pixelBlock)
{
    auto* record = static_cast<DeviceTexture*>(MemoryManager::Alloc(sizeof(DeviceTexture), __FILE__, __LINE__, true));
    if (record == nullptr) return nullptr;
    record->packedSize = PackSize(width, height, levels);
    record->kind = kind;
    if (pixelBlock) {
        const size_t bytes = size_t(width) * size_t(height) * 4 + kPixelBlockAlignment;
        record->block = MemoryManager::Alloc(bytes, __FILE__, __LINE__, true);
        // Rounds block up to the next multiple of 16: an address ending in 4 moves forward 12
        // bytes, an aligned one stays put, and the 16 spare bytes cover the move.
        const uintptr_t start = (reinterpret_cast<uintptr_t>(record->block) + kPixelBlockAlignment - 1) &
                                ~uintptr_t(kPixelBlockAlignment - 1);
        record->pixels = record->block != nullptr ? reinterpret_cast<uint32_t*>(start) : nullptr;
    }
    record->next = s_textures;
    s_textures = record;
    return record;
}

// Walks the links by address so removing the head needs no special case; a record not in the list
// is left alone.
void Unlink(DeviceTexture* record)
{
    for (DeviceTexture** link = &s_textures; *link != nullptr; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            return;
        }
    }
}

// Releases whatever a record owns in any state CreateTexture may leave it. Unlink must run before
// the memset, since it reads record->next.
void ReleaseRecord(DeviceTexture* texture)
{
    gl::Release(texture->surface);
    gl::Release(texture->depth);
    gl::Release(texture->texture);
    MemoryManager::Free(texture->block);
    Unlink(texture);
    std::memset(texture, 0, sizeof *texture);
    MemoryManager::Free(texture);
}

// On failure returns false with whatever was already made still in the record; CreateTexture's
// ReleaseRecord releases it.
bool MakeRenderTarget(DeviceTexture* record, int width, int height, gl::Format format, uint32_t* error)
{
    record->texture = gl::CreateTexture(uint32_t(width), uint32_t(height), 1, gl::kUsageRenderTarget, format,
                                        gl::kPoolDefault, error);
    if (record->texture == nullptr) return false;
    const uint32_t samples = GetMultiSampleType();
    // Without multisampling the texture's own level is drawn into directly, so
    // using it as a texture needs no copy.
    if (samples > 1) {
        // With multisampling, drawing lands in this separate surface, and the depth surface below
        // takes the same sample count so the two match.
        record->surface = gl::CreateRenderTarget(uint32_t(width), uint32_t(height), format, samples, false);
        if (record->surface == nullptr) return false;
    }
    record->depth = gl::CreateDepthStencilSurface(uint32_t(width), uint32_t(height), gl::Format(GetDepthFormat()),
                                                  samples);
    return record->depth != nullptr;
}

// Reverses the four 4-bit fields: 0x1234 becomes 0x4321.
uint16_t ReverseNibbles(uint16_t p)
{
    return uint16_t((p & 0xF) << 12 | (p & 0xF0) << 4 | (p & 0xF00) >> 4 | (p & 0xF000) >> 12);
}

// Little-endian whatever the host: bytes 01 02 03 04 read as 0x04030201.
uint32_t Read32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The block's pixels are converted into a copy; the game data stay as they
// were, so the same block can be loaded again.
void* ConvertRawPixels(const uint8_t* source, uint32_t width, uint32_t height, uint32_t format)
{
    const size_t count = size_t(width) * height;
    // 16-bit pixels are read as little-endian pairs and their nibbles reversed; 32-bit pixels have
    // bytes 0 and 2 swapped by GR_Color_Swap. The caller frees the result.
    void* out = MemoryManager::Alloc(count * (format == kRawPixels16 ? 2 : 4), __FILE__, __LINE__, false);
    if (out == nullptr) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (format == kRawPixels16) {
            static_cast<uint16_t*>(out)[i] = ReverseNibbles(uint16_t(source[i * 2] | source[i * 2 + 1] << 8));
        } else {
            static_cast<uint32_t*>(out)[i] = GR_Color_Swap(Read32(source + i * 4));
        }
    }
    return out;
}

DeviceTexture* LoadRawBlock(const uint8_t* data, int length, TextureImageInfo* info)
{
    // The length check comes first so the three header words after the magic can be read.
    if (length < int(kRawHeaderBytes)) return nullptr;
    const uint32_t width = Read32(data + 4), height = Read32(data + 8), format = Read32(data + 12);
    if (format != kRawPixels32 && format != kRawPixels16) return nullptr;
    // Example: a 4 x 4 block of 32-bit pixels needs 64 bytes after the 16-byte header, 80 in all;
    // the product below is taken in 64 bits so large header values cannot wrap past the check.
    const uint32_t bytesPerPixel = format == kRawPixels16 ? 2 : 4;
    // A damaged block must not make the loader read past the data.
    if (width == 0 || height == 0 || width > uint32_t(kTextureMaxSide) || height > uint32_t(kTextureMaxSide) ||
        uint64_t(width) * height * bytesPerPixel > uint64_t(length) - kRawHeaderBytes) {
        return nullptr;
    }
    // info is filled before conversion, so a later failure still leaves it describing the block.
    const int kind = format == kRawPixels16 ? kTextureKindARGB4 : kTextureKindARGB;
    *info = {int32_t(width), int32_t(height), int32_t(bytesPerPixel * 8), 0, kind, -1, kind};
    void* pixels = ConvertRawPixels(data + kRawHeaderBytes, width, height, format);
    if (pixels == nullptr) return nullptr;
    // CreateTexture rounds the size up, so the block fills the top-left of a texture that may be
    // larger; a failed copy frees the texture, and the converted pixels are freed on every path.
    DeviceTexture* texture = CreateTexture(int(width), int(height), 0, 0, kind);
    if (texture != nullptr && !CopyToTexture(texture, 0, int(width), int(height), pixels)) {
        FreeTexture(texture);
        texture = nullptr;
    }
    MemoryManager::Free(pixels);
    return texture;
}

DeviceTexture* LoadImageFile(const void* data, int length, TextureImageInfo* info, int kind)
{
    gl::ImageInfo image{};
    // kTextureKindNone lets the file choose its format; any other kind forces the matching device
    // format.
    const gl::Format format = kind == kTextureKindNone ? gl::kFmtUnknown : FormatOfKind(kind);
    GlTexture* loaded = gl::CreateTextureFromFileInMemory(data, uint32_t(length), format,
                                                          GetPoolChoice() == 1 ? gl::kPoolManaged : gl::kPoolDefault,
                                                          &image);
    // A file that does not decode gives no record at all, so no caller ever
    // holds a texture without a device texture behind it.
    if (loaded == nullptr) return nullptr;
    *info = {int32_t(image.width), int32_t(image.height), int32_t(image.depth), int32_t(image.mipLevels), kind,
             int32_t(image.resourceType), int32_t(image.fileFormat)};
    // No pixel block is made, so CopyToTexture refuses this record.
    DeviceTexture* record = NewRecord(int(image.width), int(image.height), int(image.mipLevels), kind, false);
    // The decoded texture is released here because nothing else holds it yet.
    if (record == nullptr) {
        gl::Release(loaded);
        return nullptr;
    }
    record->texture = loaded;
    record->surface = gl::GetSurfaceLevel(loaded, 0);
    return record;
}

// Copies the image into the record's pixel block, rows at the texture's pitch.
void FillPixelBlock(DeviceTexture* texture, int width, int height, const void* pixels)
{
    // Rows step by the texture's width, not the image's: a 100-pixel 32-bit image in a 128-wide
    // texture writes 400 bytes per row at steps of 512, leaving the other 112 bytes of each row as
    // they were.
    const int bytesPerPixel = texture->kind == kTextureKindARGB4 ? 2 : 4;
    const size_t pitch = size_t(DeviceTexture_Width(texture)) * bytesPerPixel;
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    auto* block = reinterpret_cast<uint8_t*>(texture->pixels);
    for (int row = 0; row < height; ++row) {
        std::memcpy(block + pitch * row, static_cast<const uint8_t*>(pixels) + rowBytes * row, rowBytes);
    }
}

// Stretches from into the top-left copyWidth x copyHeight of the shared staging surface, then
// copies width x height pixels out at the lock's pitch. The caller frees the buffer with
// MemoryManager::Free; null means the surface, stretch, lock or allocation failed.
uint32_t* ReadBack(GlSurface* source, const gl::Rect& from, int width, int height, int copyWidth, int copyHeight)
{
    GlSurface* staging = ReadStaging(width, height);
    if (staging == nullptr) return nullptr;
    const gl::Rect to = {0, 0, copyWidth, copyHeight};
    uint32_t* buffer = nullptr;
    gl::LockedRect locked{};
    if (gl::StretchRect(source, &from, staging, &to, gl::kFilterLinear) && gl::LockRect(staging, &locked)) {
        buffer = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(width) * height * 4, __FILE__, __LINE__, true));
        for (int row = 0; buffer != nullptr && row < height; ++row) {
            std::memcpy(buffer + size_t(row) * width, static_cast<uint8_t*>(locked.bits) + size_t(locked.pitch) * row,
                        size_t(width) * 4);
        }
        gl::UnlockRect(staging);
    }
    return buffer;
}

}  // namespace

// Anything above kTextureMaxSide gives the maximum; otherwise the side doubles from
// kTextureMinSide until it reaches n, so zero or negative n gives kTextureMinSide.
int RoundTextureSize(int n)
{
    if (n > kTextureMaxSide) return kTextureMaxSide;
    int side = kTextureMinSide;
    while (side < n) side *= 2;
    return side;
}

// Plain textures are rounded and made with one level in the pool GetPoolChoice picks; render
// targets keep their exact size. levels is only recorded in packedSize.
DeviceTexture* CreateTexture(int width, int height, int levels, int usage, int kind)
{
    const gl::Format format = FormatOfKind(kind);
    const bool renderTarget = (usage & kUsageRenderTarget) != 0;
    if (!renderTarget) {
        width = RoundTextureSize(width);
        height = RoundTextureSize(height);
    }
    // Render targets skip rounding, so only this check keeps their sides within 1 to
    // kTextureMaxSide.
    if (width < 1 || height < 1 || width > kTextureMaxSide || height > kTextureMaxSide) return nullptr;
    DeviceTexture* record = NewRecord(width, height, levels, kind, true);
    if (record == nullptr) return nullptr;
    uint32_t error = gl::kResultOk;
    bool made = false;
    if (renderTarget) {
        made = MakeRenderTarget(record, width, height, format, &error);
    } else {
        record->texture = gl::CreateTexture(uint32_t(width), uint32_t(height), 1, 0, format,
                                            GetPoolChoice() == 1 ? gl::kPoolManaged : gl::kPoolDefault, &error);
        made = record->texture != nullptr;
    }
    if (!made) {
        // If the device left error at kResultOk, kResultFailed is printed instead, so the log
        // never shows success for a failure.
        dbg_csol.Output("CreateTexture failed - %08x\n", error != gl::kResultOk ? error : gl::kResultFailed);
        ReleaseRecord(record);
        return nullptr;
    }
    // Only a multisampled render target has its own surface by now; every other texture draws into
    // its top level.
    if (record->surface == nullptr) record->surface = gl::GetSurfaceLevel(record->texture, 0);
    // Clears kDeviceTextureRenderedTo, so a new texture counts as not drawn into.
    record->flags = 0;
    return record;
}

bool CopyToTexture(DeviceTexture* texture, int level, int width, int height, const void* pixels)
{
    // Image-file textures have no pixel block and return false. The image goes into the pixel
    // block, the level is copied from there into a system-memory texture of the device texture's
    // format, and UpdateTexture sends it over.
    if (texture == nullptr || texture->texture == nullptr || texture->pixels == nullptr || pixels == nullptr) return false;
    // An image larger than the texture is cut to it.
    const int textureWidth = DeviceTexture_Width(texture), textureHeight = DeviceTexture_Height(texture);
    // A 300 x 50 image on a 256 x 64 texture is cut to 256 x 50.
    if (width > textureWidth) width = textureWidth;
    if (height > textureHeight) height = textureHeight;
    if (width < 1 || height < 1 || level < 0) return false;
    FillPixelBlock(texture, width, height, pixels);
    uint32_t error = 0;
    const gl::Format format = gl::TextureFormat(texture->texture);
    GlTexture* staging = gl::CreateTexture(uint32_t(textureWidth), uint32_t(textureHeight), 1, 0, format,
                                           gl::kPoolSystemMem, &error);
    if (staging == nullptr) {
        dbg_csol.Output("Failed CreateTexture on SystemMem");
        return false;
    }
    gl::LockedRect locked{};
    if (!gl::LockRect(staging, uint32_t(level), &locked)) {
        gl::Release(staging);
        return false;
    }
    const int bytesPerPixel = texture->kind == kTextureKindARGB4 ? 2 : 4;
    // Each level halves the sides: level 1 of a 256 x 128 32-bit texture copies 64 rows of 512
    // bytes from the start of the block.
    const size_t rowBytes = size_t(textureWidth >> level) * bytesPerPixel;
    const auto* block = reinterpret_cast<const uint8_t*>(texture->pixels);
    for (int row = 0; row < (textureHeight >> level); ++row) {
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(locked.pitch) * row, block + rowBytes * row, rowBytes);
    }
    const bool ok = gl::UnlockRect(staging, uint32_t(level)) && gl::UpdateTexture(staging, texture->texture);
    gl::Release(staging);
    return ok;
}

DeviceTexture* CreateTextureFromPixels(const uint32_t* pixels, int width, int height, TextureImageInfo* info)
{
    // info reports the rounded size, and the texture is returned whether or not CopyToTexture
    // succeeds.
    const int w = RoundTextureSize(width), h = RoundTextureSize(height);
    *info = {w, h, 32, 0, kTextureKindARGB, -1, kTextureKindARGB};
    DeviceTexture* texture = CreateTexture(w, h, 0, 0, kTextureKindARGB);
    if (texture != nullptr) CopyToTexture(texture, 0, width, height, pixels);
    return texture;
}

DeviceTexture* CreateTextureFromFileInMemory(const void* data, int length, TextureImageInfo* info, int kind)
{
    *info = {};
    // info is cleared first so calls rejected here or by the image decoder report zeros; data
    // shorter than the 4-byte magic is refused.
    if (data == nullptr || length < 4) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (std::memcmp(bytes, "RAW ", 4) == 0) return LoadRawBlock(bytes, length, info);
    return LoadImageFile(data, length, info, kind);
}

void FreeTexture(DeviceTexture* texture)
{
    if (texture == nullptr) return;
    // The batch is told about the texture before its device objects go.
    ForgetBatchTexture(texture);
    ReleaseRecord(texture);
}

void FreeAllTextures()
{
    while (s_textures != nullptr) FreeTexture(s_textures);
    gl::Release(s_readStaging);
    s_readStaging = nullptr;
}

void TexturePreload(DeviceTexture* texture)
{
    if (texture != nullptr) gl::PreLoad(texture->texture);
}

void TextureSetPriority(DeviceTexture* texture, int priority)
{
    if (texture != nullptr) gl::SetPriority(texture->texture, uint32_t(priority));
}

uint32_t* ReadScreenPixels(int limitWidth, int limitHeight, int x, int y, int width, int height)
{
    // Flushes so queued drawing reaches the screen before it is read. Example: limit 640, x 600,
    // width 100 is cut to width 40; a negative x becomes 0 without shrinking width.
    Flush();
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + width > limitWidth) width = limitWidth - x;
    if (y + height > limitHeight) height = limitHeight - y;
    DeviceTexture* screen = GetScreenTexture();
    if (width < 1 || height < 1 || screen == nullptr || !DeviceExists()) return nullptr;
    const gl::Rect from = {x, y, x + width, y + height};
    // Source rectangle and staging surface have the same size, so the stretch copies one to one.
    return ReadBack(screen->surface, from, width, height, width, height);
}

uint32_t* ReadSurfacePixels(DeviceTexture* texture, int x, int y, int width, int height)
{
    Flush();
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (texture == nullptr || width < 1 || height < 1 || !DeviceExists()) return nullptr;
    // The buffer is always width x height, but only the part inside the texture is copied: a
    // 64-wide texture read at x 48 with width 32 fills just the first 16 columns of each row from
    // the texture.
    const int copyWidth = x + width > DeviceTexture_Width(texture) ? DeviceTexture_Width(texture) - x : width;
    const int copyHeight = y + height > DeviceTexture_Height(texture) ? DeviceTexture_Height(texture) - y : height;
    if (copyWidth < 1 || copyHeight < 1) return nullptr;
    const gl::Rect from = {x, y, x + copyWidth, y + copyHeight};
    return ReadBack(texture->surface, from, width, height, copyWidth, copyHeight);
}

void CopySurface(DeviceTexture* destination, int x, int y, DeviceTexture* source, int xs, int ys, int width, int height)
{
    // Flushes so queued drawing lands before the copy. The rectangle is cut to fit both surfaces:
    // a 128-wide destination at x 100 cuts width 50 to 28. Negative source offsets become 0; a
    // negative destination offset cancels the copy.
    Flush();
    if (destination == nullptr || source == nullptr || width <= 0 || height <= 0) return;
    if (xs < 0) xs = 0;
    if (ys < 0) ys = 0;
    if (x + width > DeviceTexture_Width(destination)) width = DeviceTexture_Width(destination) - x;
    if (y + height > DeviceTexture_Height(destination)) height = DeviceTexture_Height(destination) - y;
    if (xs + width > DeviceTexture_Width(source)) width = DeviceTexture_Width(source) - xs;
    if (ys + height > DeviceTexture_Height(source)) height = DeviceTexture_Height(source) - ys;
    if (width < 1 || height < 1 || x < 0 || y < 0) return;
    const gl::Rect from = {xs, ys, xs + width, ys + height};
    const gl::Rect to = {x, y, x + width, y + height};
    gl::StretchRect(source->surface, &from, destination->surface, &to, gl::kFilterLinear);
}

}  // namespace Graphics
