// The texture table: texture ids are indexes into an array of records; a new
// texture takes the lowest free id, and the table grows by one record only
// when none is free.  A texture whose device texture cannot be made gives
// its slot back and answers -1, so no id ever names a record without one.
#include "foundation/memory_manager.h"
#include "graphics/gr_core.h"
#include "graphics/graphics_device.h"

namespace {

// Holds s_count record pointers, each non-null. A record stays allocated after its texture is
// freed, so its slot can be handed out again, until GR_Texture_Free_All or GR_Texture_Table_Reset.
TEXTURE_RECORD** s_records = nullptr;
int s_count = 0;

bool Valid(int id) { return id >= 0 && id < s_count && s_records[id] != nullptr && s_records[id]->used != 0; }

void FreeSlot(int id)
{
    // The device texture is not released here; GR_Texture_Free releases it before calling this,
    // while Fill's failure path has none to release.
    TEXTURE_RECORD* record = s_records[id];
    record->texture = nullptr;
    record->used = 0;
}

// Fills a slot; the two reciprocals come from the size given for them.
int Fill(int id, DeviceTexture* texture, int width, int height, int texelWidth, int texelHeight)
{
    if (texture == nullptr) {
        FreeSlot(id);
        return -1;
    }
    TEXTURE_RECORD* record = s_records[id];
    record->texture = texture;
    record->width = uint16_t(width);
    record->height = uint16_t(height);
    // A size of 0 or less counts as 1, so the division never divides by zero; a 256-texel side
    // gives 1/256.
    record->texelWidth = 1.0f / float(texelWidth > 0 ? texelWidth : 1);
    record->texelHeight = 1.0f / float(texelHeight > 0 ? texelHeight : 1);
    return id;
}

}  // namespace

int GR_Texture_Alloc_Slot()
{
    for (int id = 0; id < s_count; ++id) {
        if (s_records[id]->used == 0) {
            s_records[id]->used = 1;
            return id;
        }
    }
    // s_count advances only after both allocations succeed, so a failure leaves every existing id
    // as it was.
    auto* grown = static_cast<TEXTURE_RECORD**>(
        MemoryManager::ReAlloc(s_records, sizeof(TEXTURE_RECORD*) * size_t(s_count + 1), __FILE__, __LINE__));
    if (grown == nullptr) return -1;
    s_records = grown;
    auto* record = static_cast<TEXTURE_RECORD*>(MemoryManager::Alloc(sizeof(TEXTURE_RECORD), __FILE__, __LINE__, true));
    if (record == nullptr) return -1;
    record->used = 1;
    s_records[s_count] = record;
    return s_count++;
}

int GR_Texture_Create(int width, int height, bool renderTarget)
{
    const int id = GR_Texture_Alloc_Slot();
    if (id < 0) return -1;
    DeviceTexture* texture = Graphics::CreateTexture(width, height, 1, renderTarget ? Graphics::kUsageRenderTarget : 0,
                                                     kTextureKindARGB);
    // Fill with a null texture returns the reserved slot and answers -1.
    if (texture == nullptr) return Fill(id, nullptr, 0, 0, 0, 0);
    // The record keeps the requested size, but the reciprocals use the size the device made, which
    // may be larger. A 200-wide texture made 256 wide gives GR_Texture_Get_Width 200/256 =
    // 0.78125.
    return Fill(id, texture, width, height, DeviceTexture_Width(texture), DeviceTexture_Height(texture));
}

// The two trailing int parameters are ignored.
int GR_Texture_Load(const void* data, int length, int, int)
{
    const int id = GR_Texture_Alloc_Slot();
    if (id < 0) return -1;
    TextureImageInfo info{};
    DeviceTexture* texture = Graphics::CreateTextureFromFileInMemory(data, length, &info, 0);
    // The image's own size serves as both record size and reciprocal size, so GR_Texture_Get_Width
    // answers 1.0 for a loaded image.
    return Fill(id, texture, info.width, info.height, info.width, info.height);
}

// Pixels of exactly width x height are uploaded directly; any other block
// is an encoded image.
int GR_Texture_Create_From_Pixels(const uint32_t* pixels, int bytes, int width, int height)
{
    const int id = GR_Texture_Alloc_Slot();
    if (id < 0) return -1;
    TextureImageInfo info{};
    DeviceTexture* texture = nullptr;
    // The product is taken in 64 bits so large sides cannot overflow it. For example, 16 x 8 with
    // 512 bytes is raw pixels, while 500 bytes would be decoded as an image file.
    if (int64_t(bytes) == int64_t(width) * height * 4) {
        texture = Graphics::CreateTextureFromPixels(pixels, width, height, &info);
    } else {
        texture = Graphics::CreateTextureFromFileInMemory(pixels, bytes, &info, 0);
    }
    return Fill(id, texture, width, height, info.width, info.height);
}

int GR_Texture_Create_From_Bitmap(CBitmap32* bitmap)
{
    if (bitmap == nullptr) return -1;
    const CBitmap32Data data = bitmap->GetData();
    return GR_Texture_Create_From_Pixels(data.pixels, int(data.size), bitmap->GetWidth(), bitmap->GetHeight());
}

int GR_Texture_Create_Font(int width, int height, GR_ByteBlock glyphs)
{
    // glyphs must hold at least one byte per pixel, row by row.
    if (width < 1 || height < 1 || glyphs.bytes == nullptr || int64_t(glyphs.size) < int64_t(width) * height) return -1;
    const int id = GR_Texture_Create(width, height, false);
    if (id < 0) return -1;
    auto* pixels = static_cast<uint32_t*>(MemoryManager::Alloc(size_t(width) * height * 4, __FILE__, __LINE__, false));
    DeviceTexture* texture = s_records[id]->texture;
    bool copied = false;
    if (pixels != nullptr) {
        // Each glyph byte becomes the alpha of a white pixel, so 0x80 gives 0x80FFFFFF.
        for (size_t i = 0; i < size_t(width) * height; ++i) pixels[i] = uint32_t(glyphs.bytes[i]) << 24 | 0xFFFFFFu;
        copied = Graphics::CopyToTexture(texture, 0, width, height, pixels);
        MemoryManager::Free(pixels);
    }
    // GR_Texture_Free releases both the device texture and the slot, so a failed copy leaves
    // nothing behind.
    if (!copied) {
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

int GR_Texture_Wrap(DeviceTexture* texture, int width, int height)
{
    const int id = GR_Texture_Alloc_Slot();
    if (id < 0) return -1;
    // The caller's texture is taken as is; a later GR_Texture_Free hands it to
    // Graphics::FreeTexture.
    return Fill(id, texture, width, height, width, height);
}

bool GR_Texture_Exists(int id) { return Valid(id); }
int GR_Texture_Count() { return s_count; }
// Unlike GR_Texture_Get_Device, this also returns the record of a free slot.
TEXTURE_RECORD* GR_Texture_Record(int id) { return id >= 0 && id < s_count ? s_records[id] : nullptr; }
DeviceTexture* GR_Texture_Get_Device(int id) { return Valid(id) ? s_records[id]->texture : nullptr; }

void GR_Texture_Free(int id)
{
    if (!Valid(id)) return;
    Graphics::FreeTexture(s_records[id]->texture);
    FreeSlot(id);
}

void GR_Texture_Free_All()
{
    // Each device texture is released before its record, and afterwards the next new texture gets
    // id 0.
    for (int id = 0; id < s_count; ++id) {
        GR_Texture_Free(id);
        MemoryManager::Free(s_records[id]);
    }
    MemoryManager::Free(s_records);
    s_records = nullptr;
    s_count = 0;
}

// At graphics start the table is emptied without touching device textures.
void GR_Texture_Table_Reset()
{
    // Only the records and the array are freed; device textures are left to the graphics start
    // that calls this.
    for (int id = 0; id < s_count; ++id) MemoryManager::Free(s_records[id]);
    MemoryManager::Free(s_records);
    s_records = nullptr;
    s_count = 0;
}

// Answers the fraction of the device texture that the image covers, and 1.0 for an invalid id.
float GR_Texture_Get_Width(int id) { return Valid(id) ? float(s_records[id]->width) * s_records[id]->texelWidth : 1.0f; }
float GR_Texture_Get_Height(int id)
{
    return Valid(id) ? float(s_records[id]->height) * s_records[id]->texelHeight : 1.0f;
}

void GR_Texture_Preload(int id)
{
    if (Valid(id)) Graphics::TexturePreload(s_records[id]->texture);
}

void GR_Texture_Set_Priority(int id, int priority)
{
    if (Valid(id)) Graphics::TextureSetPriority(s_records[id]->texture, priority);
}
