// Textures, surfaces, render targets, copies between surfaces and read-back.
// Every surface stores its top row at GL row 0, so no copy or read-back here
// ever flips.
#include <cstring>

#include "platform/gl/gl_internal.h"

namespace gl {

using namespace detail;

namespace {

// Serials start at 1 so that 0 can stand for "no depth surface" in AttachDepth; each surface made
// during the run gets a different serial.
uint64_t s_nextSerial = 1;

// The internal format sets how GL stores the texels; format and type describe the client bytes for
// uploads and read-backs.
struct GlFormat {
    GLenum internal, format, type;
};

// Formats not listed, including both 32-bit formats and the DXT formats (decoded to BGRA bytes
// before upload), fall to RGBA8 with BGRA byte order; X8R8G8B8 shares this storage and gets its
// alpha from SetSwizzle.
GlFormat GlFormatOf(Format format)
{
    switch (format) {
    case kFmtA4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case kFmtR16F: return {GL_R16F, GL_RED, GL_HALF_FLOAT};
    case kFmtR32F: return {GL_R32F, GL_RED, GL_FLOAT};
    case kFmtD32: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
    case kFmtD24S8: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    case kFmtD16: return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};   // 32-bit and decoded DXT
    }
}

// CreateTexture checks this first because GlFormatOf's default would otherwise map an unsupported
// format silently to RGBA8.
bool KnownFormat(Format format)
{
    switch (format) {
    case kFmtA8R8G8B8: case kFmtX8R8G8B8: case kFmtA4R4G4B4: case kFmtR16F: case kFmtR32F: case kFmtD32:
    case kFmtD24S8: case kFmtD16: case kFmtDXT1: case kFmtDXT2: case kFmtDXT3: case kFmtDXT4: case kFmtDXT5:
        return true;
    default:
        return false;
    }
}

// Byte size of the CPU-side copy of level 0, e.g. 64x32 A4R4G4B4 gives 64 * 32 * 2 = 4096;
// compressed sizes come from CompressedSize.
uint32_t StoreSize(Format format, uint32_t width, uint32_t height)
{
    if (IsCompressed(format)) return CompressedSize(format, width, height);
    return width * height * BytesPerPixel(format);
}

// For compressed formats the pitch is one row of 4x4 blocks, found by asking for a region 4 pixels
// tall; otherwise it is width times bytes per pixel, e.g. 256 wide X8R8G8B8 gives 1024.
uint32_t LockPitch(Format format, uint32_t width)
{
    if (IsCompressed(format)) return CompressedSize(format, width, 4);
    return width * BytesPerPixel(format);
}

// Single-channel and opaque formats sample with the missing channels at one.
void SetSwizzle(Format format)
{
    // The parameters apply to the texture bound to GL_TEXTURE_2D on the active unit, so the caller
    // binds first, as MakeGlTexture does.
    if (format == kFmtX8R8G8B8) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    if (format == kFmtR16F || format == kFmtR32F) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
}

// Allocates level 0 storage with no data; true only when no GL error was raised along the way.
bool MakeGlTexture(GlTexture* texture)
{
    const GlFormat f = GlFormatOf(texture->format);
    // Drains earlier errors so the check at the end reports only this allocation, for example an
    // out-of-memory failure.
    while (glGetError() != GL_NO_ERROR) {}
    glGenTextures(1, &texture->name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    // With MAX_LEVEL 0 a texture holding only level 0 is complete, so it samples under the default
    // mipmapping minification filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    SetSwizzle(texture->format);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(f.internal), GLsizei(texture->width), GLsizei(texture->height), 0, f.format,
                 f.type, nullptr);
    MarkStateDirty();
    return glGetError() == GL_NO_ERROR;
}

// The surface starts with one reference and no GL objects; renderbuffer and framebuffer are made
// by the callers when needed.
GlSurface* NewSurface(SurfaceKind kind, uint32_t width, uint32_t height, Format format, uint32_t samples)
{
    auto* surface = new GlSurface{};
    surface->refs = 1;
    surface->kind = kind;
    surface->width = width;
    surface->height = height;
    surface->format = format;
    surface->samples = samples;
    surface->serial = s_nextSerial++;
    return surface;
}

void DeleteSurface(GlSurface* surface)
{
    // Clears the device's pointer so it does not refer to a deleted surface; a texture-level
    // surface's texture name is deleted by Release of the texture, not here.
    if (Objects().windowed == surface) Objects().windowed = nullptr;   // its pixels go with it
    if (surface->fbo != 0) glDeleteFramebuffers(1, &surface->fbo);
    if (surface->renderbuffer != 0) glDeleteRenderbuffers(1, &surface->renderbuffer);
    delete surface;
}

// Only more than one sample asks for multisampled storage; callers store requests of 0 or 1 as 0.
bool MakeRenderbuffer(GlSurface* surface, GLenum internal)
{
    // Errors are drained first so the return value reflects only this storage call.
    while (glGetError() != GL_NO_ERROR) {}
    glGenRenderbuffers(1, &surface->renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer);
    if (surface->samples > 1) {
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(surface->samples), internal, GLsizei(surface->width),
                                         GLsizei(surface->height));
    } else {
        glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(surface->width), GLsizei(surface->height));
    }
    return glGetError() == GL_NO_ERROR;
}

// Pushes the whole CPU store to level 0, replacing all its pixels.
void UploadStore(GlTexture* texture)
{
    LeaveWindowFor(texture);
    const GlFormat f = GlFormatOf(texture->format);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    // Rows in the store are tightly packed; with the default alignment of 4, a 3-pixel-wide
    // A4R4G4B4 row of 6 bytes would be misread.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (IsCompressed(texture->format)) {
        // DXT blocks are decoded to 4 bytes per pixel in BGRA order, matching the RGBA8 storage
        // that GlFormatOf gives these formats.
        std::vector<uint8_t> decoded(size_t(texture->width) * texture->height * 4);
        DecodeBlocks(texture->format, texture->store.data(), texture->width, texture->height, decoded.data());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(texture->width), GLsizei(texture->height), GL_BGRA,
                        GL_UNSIGNED_BYTE, decoded.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(texture->width), GLsizei(texture->height), f.format, f.type,
                        texture->store.data());
    }
    MarkStateDirty();
}

// Compressed and system-memory textures keep their store; the others read
// their current pixels back for the lock.
void FillStoreForLock(GlTexture* texture)
{
    // System-memory textures have no GL object to read, and compressed ones hold decoded pixels in
    // GL, so their store is kept from creation instead.
    if (texture->pool == kPoolSystemMem || IsCompressed(texture->format)) return;
    texture->store.assign(StoreSize(texture->format, texture->width, texture->height), 0);
    const GlFormat f = GlFormatOf(texture->format);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, f.format, f.type, texture->store.data());
    MarkStateDirty();
}

// D24S8 binds to the combined point so both depth and stencil are attached; other depth formats
// attach depth only.
GLenum DepthAttachment(const GlSurface* depth)
{
    return depth->format == kFmtD24S8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
}

// Both framebuffers are made before either is bound: making one binds it.
void BindBlitFramebuffers(GlSurface* source, GlSurface* destination)
{
    const GLuint read = SurfaceFramebuffer(source), draw = SurfaceFramebuffer(destination);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, draw);
}

}  // namespace

namespace detail {

// A multisampled source is first resolved at its own size: GL blits cannot
// resolve and scale at once.
GlSurface* ResolvedCopy(GlSurface* source)
{
    // Returns a new single-sampled A8R8G8B8 surface the caller must Release; the whole area is
    // copied one to one.
    GlSurface* resolved = CreateRenderTarget(source->width, source->height, kFmtA8R8G8B8, 0, false);
    if (resolved == nullptr) return nullptr;
    BindBlitFramebuffers(source, resolved);
    glBlitFramebuffer(0, 0, GLint(source->width), GLint(source->height), 0, 0, GLint(source->width),
                      GLint(source->height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return resolved;
}

// Only the 16-bit formats are 2 bytes; every other format, including D24S8, D32 and R32F, counts
// as 4.
uint32_t BytesPerPixel(Format format)
{
    switch (format) {
    case kFmtA4R4G4B4: case kFmtR16F: case kFmtD16: return 2;
    default: return 4;
    }
}

bool IsCompressed(Format format)
{
    return format == kFmtDXT1 || format == kFmtDXT2 || format == kFmtDXT3 || format == kFmtDXT4 ||
           format == kFmtDXT5;
}

bool IsDepthFormat(Format format) { return format == kFmtD16 || format == kFmtD24S8 || format == kFmtD32; }

// The framebuffer is made on first use and cached in surface->fbo; making it leaves it bound to
// both read and draw targets.
GLuint SurfaceFramebuffer(GlSurface* surface)
{
    // These two checks run on every call, not only when the framebuffer is first made.
    if (surface == Objects().windowed) LeaveWindow();
    if (surface == Objects().backBuffer && Objects().picture != nullptr) FillBackBuffer();
    if (surface->fbo != 0) return surface->fbo;
    glGenFramebuffers(1, &surface->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, surface->fbo);
    if (surface->kind == SurfaceKind::TextureLevel) {
        // A texture-level surface renders into level 0 of its texture; other colour surfaces use
        // their renderbuffer.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->texture->name, 0);
    } else {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->renderbuffer);
    }
    MarkStateDirty();
    return surface->fbo;
}

// A deferred clear is done with the surface attached, as a whole clear.
void DoPendingClear(GlSurface* colour, GlSurface* depth)
{
    // The depth surface must already be attached to this framebuffer, since the clear reaches it
    // only through the colour surface's framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, SurfaceFramebuffer(colour));
    // Scissor off and depth and stencil writes on, so the clear covers the whole surface whatever
    // the current state is.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearDepth(depth->pendingZ);
    glClearStencil(depth->pendingStencil);
    glClear(depth->pendingClear);
    // pendingClear holds GL clear bits passed straight to glClear; zeroing it means the clear
    // happens once.
    depth->pendingClear = 0;
    MarkStateDirty();
}

// The attached depth surface is tracked by serial: a null depth has serial 0, which no surface
// has.
void AttachDepth(GlSurface* colour, GlSurface* depth)
{
    const uint64_t serial = depth != nullptr ? depth->serial : 0;
    if (colour->attachedDepth == serial) {
        // Even with nothing to reattach, a clear deferred on the depth surface is still carried
        // out.
        if (depth != nullptr && depth->pendingClear != 0) DoPendingClear(colour, depth);
        return;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, SurfaceFramebuffer(colour));
    // Detaching at the combined point clears both depth and stencil, so a D24S8 stencil does not
    // remain when a depth-only surface follows.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depth != nullptr) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, DepthAttachment(depth), GL_RENDERBUFFER, depth->renderbuffer);
    }
    colour->attachedDepth = serial;
    if (depth != nullptr && depth->pendingClear != 0) DoPendingClear(colour, depth);
    MarkStateDirty();
}

}  // namespace detail

// A texture record with one reference and no GL object yet.
static GlTexture* NewTexture(uint32_t width, uint32_t height, Format format, Pool pool)
{
    auto* texture = new GlTexture{};
    texture->refs = 1;
    texture->width = width;
    texture->height = height;
    texture->format = format;
    texture->pool = pool;
    return texture;
}

// Only one level is ever made; render-target textures must be uncompressed and in the default
// pool.
GlTexture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool,
                         uint32_t* error)
{
    (void)levels;   // one level is all the program uses
    *error = kResultOk;
    if (!DeviceExists() || width == 0 || height == 0 || !KnownFormat(format)) {
        *error = kResultFailed;
        return nullptr;
    }
    if ((usage & kUsageRenderTarget) != 0 && (pool != kPoolDefault || IsCompressed(format))) {
        *error = kResultFailed;
        return nullptr;
    }
    GlTexture* texture = NewTexture(width, height, format, pool);
    texture->usage = usage;
    // System-memory textures have only this store and no GL name; compressed textures keep it for
    // their lifetime alongside the decoded GL copy.
    if (pool == kPoolSystemMem || IsCompressed(format)) {
        texture->store.assign(StoreSize(format, width, height), 0);
    }
    if (pool != kPoolSystemMem && !MakeGlTexture(texture)) {
        // glGenTextures has run, so the name may be nonzero and is deleted before the record goes.
        glDeleteTextures(1, &texture->name);
        delete texture;
        *error = kResultOutOfMemory;
        return nullptr;
    }
    return texture;
}

void AddRef(GlTexture* texture)
{
    if (texture != nullptr) ++texture->refs;
}

// The level-0 surface has no count of its own, so it is deleted with its texture.
void Release(GlTexture* texture)
{
    if (texture == nullptr || --texture->refs > 0) return;
    ForgetTexture(texture);
    if (texture->level0 != nullptr) DeleteSurface(texture->level0);
    if (texture->name != 0) glDeleteTextures(1, &texture->name);
    delete texture;
}

uint32_t TextureWidth(const GlTexture* texture) { return texture->width; }
uint32_t TextureHeight(const GlTexture* texture) { return texture->height; }
Format TextureFormat(const GlTexture* texture) { return texture->format; }

// Only level 0, one lock at a time, and never for depth or render-target textures.
bool LockRect(GlTexture* texture, uint32_t level, LockedRect* locked)
{
    if (texture == nullptr || level != 0 || texture->locked || IsDepthFormat(texture->format) ||
        (texture->usage & kUsageRenderTarget) != 0) {
        return false;
    }
    FillStoreForLock(texture);
    texture->locked = true;
    locked->pitch = int32_t(LockPitch(texture->format, texture->width));
    locked->bits = texture->store.data();
    return true;
}

// System-memory textures only clear the flag; the others upload the store to GL.
bool UnlockRect(GlTexture* texture, uint32_t level)
{
    if (texture == nullptr || level != 0 || !texture->locked) return false;
    texture->locked = false;
    if (texture->pool == kPoolSystemMem) return true;
    UploadStore(texture);
    // Swapping with an empty vector releases the memory, which clear would keep; compressed stores
    // are kept because the next lock does not read back.
    if (!IsCompressed(texture->format)) std::vector<uint8_t>().swap(texture->store);
    return true;
}

// Copies a system-memory texture into a GL texture of the same format and size.
bool UpdateTexture(GlTexture* source, GlTexture* destination)
{
    if (source == nullptr || destination == nullptr || source->pool != kPoolSystemMem ||
        destination->pool == kPoolSystemMem || source->format != destination->format ||
        source->width != destination->width || source->height != destination->height) {
        return false;
    }
    if (IsCompressed(destination->format)) {
        // The destination keeps its own store for later locks, so the source's pixels are copied
        // into it.
        destination->store = source->store;
        UploadStore(destination);
        return true;
    }
    // The source's store is swapped in only for the upload and swapped back, so the source keeps
    // its pixels and nothing is copied.
    destination->store.swap(source->store);
    UploadStore(destination);
    destination->store.swap(source->store);
    return true;
}

// Both accept the call and do nothing.
void PreLoad(GlTexture*) {}
void SetPriority(GlTexture*, uint32_t) {}

GlSurface* GetSurfaceLevel(GlTexture* texture, uint32_t level)
{
    // A texture without a GL name, such as a system-memory one, has no surface.
    if (texture == nullptr || level != 0 || texture->name == 0) return nullptr;
    // The surface is made once and reused; each call adds a reference to the texture, dropped by
    // Release of the surface.
    if (texture->level0 == nullptr) {
        texture->level0 = NewSurface(SurfaceKind::TextureLevel, texture->width, texture->height, texture->format, 0);
        texture->level0->texture = texture;
    }
    AddRef(texture);
    return texture->level0;
}

GlSurface* CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t multiSample, bool lockable)
{
    if (!DeviceExists() || width == 0 || height == 0 || IsDepthFormat(format) || IsCompressed(format)) return nullptr;
    // A multiSample of 0 or 1 is stored as 0, meaning single-sampled; lockable is what LockRect
    // checks.
    GlSurface* surface = NewSurface(SurfaceKind::ColourBuffer, width, height, format, multiSample > 1 ? multiSample : 0);
    surface->lockable = lockable;
    if (!MakeRenderbuffer(surface, GlFormatOf(format).internal)) {
        DeleteSurface(surface);
        return nullptr;
    }
    return surface;
}

GlSurface* CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSample)
{
    if (!DeviceExists() || width == 0 || height == 0 || !IsDepthFormat(format)) return nullptr;
    GlSurface* surface = NewSurface(SurfaceKind::DepthStencil, width, height, format, multiSample > 1 ? multiSample : 0);
    if (!MakeRenderbuffer(surface, GlFormatOf(format).internal)) {
        DeleteSurface(surface);
        return nullptr;
    }
    return surface;
}

void AddRef(GlSurface* surface)
{
    if (surface == nullptr) return;
    // A texture-level surface shares its texture's count.
    if (surface->kind == SurfaceKind::TextureLevel) {
        AddRef(surface->texture);
    } else {
        ++surface->refs;
    }
}

void Release(GlSurface* surface)
{
    if (surface == nullptr) return;
    if (surface->kind == SurfaceKind::TextureLevel) {
        Release(surface->texture);
        return;
    }
    if (--surface->refs > 0) return;
    DeviceObjects& d = Objects();
    // The device slots are cleared so they do not point at the deleted surface.
    if (d.renderTarget == surface) d.renderTarget = nullptr;
    if (d.depthStencil == surface) d.depthStencil = nullptr;
    DeleteSurface(surface);
}

uint32_t SurfaceWidth(const GlSurface* surface) { return surface->width; }
uint32_t SurfaceHeight(const GlSurface* surface) { return surface->height; }

bool LockRect(GlSurface* surface, LockedRect* locked)
{
    // Non-lockable and multisampled surfaces are refused.
    if (surface == nullptr || !surface->lockable || surface->samples > 0) return false;
    SettlePresent();
    // The read-back is always 4 BGRA bytes per pixel whatever the surface format, so the pitch is
    // width * 4, e.g. 2560 for 640 wide; UnlockRect only frees this buffer.
    surface->lockData.assign(size_t(surface->width) * surface->height * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, SurfaceFramebuffer(surface));
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(surface->width), GLsizei(surface->height), GL_BGRA, GL_UNSIGNED_BYTE,
                 surface->lockData.data());
    MarkStateDirty();
    locked->pitch = int32_t(surface->width * 4);
    locked->bits = surface->lockData.data();
    return true;
}

void UnlockRect(GlSurface* surface)
{
    if (surface != nullptr) std::vector<uint8_t>().swap(surface->lockData);
}

// Copies a rectangle of colour, scaled to the destination rectangle with the given filter.
bool StretchRect(GlSurface* source, const Rect* sourceRect, GlSurface* destination, const Rect* destRect,
                 TextureFilter filter)
{
    if (source == nullptr || destination == nullptr || source->kind == SurfaceKind::DepthStencil ||
        destination->kind == SurfaceKind::DepthStencil || destination->samples > 0) {
        return false;
    }
    // A null rectangle means the whole surface; rectangles are half-open, so right and bottom may
    // equal the size.
    const Rect s = sourceRect != nullptr ? *sourceRect : Rect{0, 0, int32_t(source->width), int32_t(source->height)};
    const Rect t = destRect != nullptr ? *destRect : Rect{0, 0, int32_t(destination->width), int32_t(destination->height)};
    // Rectangles must lie inside their surfaces and be non-empty, e.g. left 10 with right 10 is
    // refused.
    if (s.left < 0 || s.top < 0 || s.right > int32_t(source->width) || s.bottom > int32_t(source->height) ||
        s.left >= s.right || s.top >= s.bottom || t.left < 0 || t.top < 0 ||
        t.right > int32_t(destination->width) || t.bottom > int32_t(destination->height) || t.left >= t.right ||
        t.top >= t.bottom) {
        return false;
    }
    SettlePresent();
    GlSurface* resolved = nullptr;
    // A multisampled source is swapped for a temporary resolved copy; a multisampled destination
    // was refused above.
    if (source->samples > 0) {
        resolved = ResolvedCopy(source);
        if (resolved == nullptr) return false;
        source = resolved;
    }
    BindBlitFramebuffers(source, destination);
    // The scissor test clips blits, so it is turned off to copy the whole rectangle.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, t.left, t.top, t.right, t.bottom, GL_COLOR_BUFFER_BIT,
                      filter == kFilterLinear ? GL_LINEAR : GL_NEAREST);
    MarkStateDirty();
    // The temporary copy goes once the blit is issued.
    if (resolved != nullptr) Release(resolved);
    return true;
}

namespace {

// A new reference to a surface the device holds, or null; the caller releases it.
GlSurface* Shared(GlSurface* surface)
{
    // AddRef ignores null, so an empty slot yields null.
    AddRef(surface);
    return surface;
}

// Puts `surface` (referenced anew) into the device's slot, releasing what was there.
void Replace(GlSurface*& slot, GlSurface* surface)
{
    // Adding the new reference before releasing the old one keeps a surface set into the slot it
    // already fills from reaching zero and being deleted.
    AddRef(surface);
    Release(slot);
    slot = surface;
    MarkStateDirty();
}

}  // namespace

// Only target index 0 exists.
GlSurface* GetRenderTarget(uint32_t index) { return index == 0 ? Shared(Objects().renderTarget) : nullptr; }

bool SetRenderTarget(uint32_t index, GlSurface* surface)
{
    DeviceObjects& d = Objects();
    if (index != 0 || surface == nullptr || surface->kind == SurfaceKind::DepthStencil || !DeviceExists()) return false;
    Replace(d.renderTarget, surface);
    // Each new target resets the viewport to its full size with depth range 0 to 1.
    SetViewport({0, 0, surface->width, surface->height, 0.0f, 1.0f});
    return true;
}

GlSurface* GetDepthStencilSurface() { return Shared(Objects().depthStencil); }

bool SetDepthStencilSurface(GlSurface* surface)
{
    DeviceObjects& d = Objects();
    // Null is accepted and empties the depth slot.
    if (!DeviceExists() || (surface != nullptr && surface->kind != SurfaceKind::DepthStencil)) return false;
    Replace(d.depthStencil, surface);
    return true;
}

GlSurface* GetBackBuffer() { return Shared(Objects().backBuffer); }

namespace detail {

// Whole-texture replacement without a lock: a texture just made from an
// image needs neither its old pixels read back nor a copy of the new ones.
bool WriteWholeTexture(GlTexture* texture, const uint8_t* pixels, bool rgbaOrder)
{
    // Refused for textures whose pixels are held outside GL or can't be written this way; the
    // whole of level 0 is replaced.
    if (texture == nullptr || texture->locked || texture->pool == kPoolSystemMem || IsCompressed(texture->format) ||
        IsDepthFormat(texture->format) || (texture->usage & kUsageRenderTarget) != 0) {
        return false;
    }
    GlFormat f = GlFormatOf(texture->format);
    // RGBA-ordered bytes are accepted only for RGBA8 storage, by switching the transfer format
    // from BGRA to RGBA; any other storage format returns false.
    if (rgbaOrder) {
        if (f.internal != GL_RGBA8) return false;
        f.format = GL_RGBA;
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(texture->width), GLsizei(texture->height), f.format, f.type,
                    pixels);
    MarkStateDirty();
    return true;
}

// Wraps an existing GL texture name; Release of the record later deletes that name, and the width,
// height and format are recorded as given.
GlTexture* AdoptTexture(GLuint name, uint32_t width, uint32_t height, Format format, Pool pool)
{
    if (!DeviceExists() || name == 0 || pool == kPoolSystemMem || IsCompressed(format) || IsDepthFormat(format)) {
        return nullptr;
    }
    GlTexture* texture = NewTexture(width, height, format, pool);
    texture->name = name;
    return texture;
}

}  // namespace detail

}  // namespace gl
