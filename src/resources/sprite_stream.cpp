// CSprite: the older stream form.
//
// 542: width, height, bbox left, right, bottom, top (integers); transparent,
//      smooth, preload (booleans); bbox mode (integer); precise (boolean);
//      x origin, y origin, frame count (integers); the frame bitmaps; the
//      masks are then built from the pixels.
// 800: x origin, y origin, frame count (integers); the frame bitmaps, whose
//      size becomes the sprite's; separate masks (boolean); with frames, one
//      mask per frame (separate) or one for all, in the mask stream form;
//      then the bounding box and radius are computed.
// Frame bitmaps are in the stream form of CBitmap32.
#include "foundation/memory_manager.h"
#include "foundation/stream.h"
#include "graphics/bitmap32.h"
#include "resources/sprite.h"

namespace {

constexpr int32_t kStreamVersionOld = 542;
constexpr int32_t kStreamVersionNew = 800;
// The least a valid frame bitmap takes in a stream: its version, width,
// height and the length of its pixel block.
constexpr int32_t kMinStreamBitmapBytes = 16;

}  // namespace

// Frames are equally sized by definition, and the masks and the box are
// indexed by that one size: a frame that did not read, or of another size
// than the others, makes the stream damaged.
bool CSprite::ReadStreamBitmaps(CStream* stream, int32_t count)
{
    if (count < 0 || count > stream->Remaining() / kMinStreamBitmapBytes) return false;
    if (count == 0) return true;
    m_bitmaps = static_cast<CBitmap32**>(MEM_ALLOC(sizeof(CBitmap32*) * size_t(count)));
    for (int i = 0; i < count; ++i) {
        CBitmap32* bitmap = new CBitmap32(stream);
        m_bitmaps[m_bitmapCount++] = bitmap;
        if (!bitmap->IsValid() || stream->Failed()) return false;
        if (bitmap->GetWidth() != m_bitmaps[0]->GetWidth() || bitmap->GetHeight() != m_bitmaps[0]->GetHeight())
            return false;
    }
    return true;
}

bool CSprite::ReadOldStreamForm(CStream* stream)
{
    m_width = stream->ReadInteger();
    m_height = stream->ReadInteger();
    m_bboxLeft = stream->ReadInteger();
    m_bboxRight = stream->ReadInteger();
    m_bboxBottom = stream->ReadInteger();
    m_bboxTop = stream->ReadInteger();
    m_transparent = stream->ReadBoolean();
    m_smooth = stream->ReadBoolean();
    m_preload = stream->ReadBoolean();
    m_bboxMode = stream->ReadInteger();
    m_precise = stream->ReadBoolean();
    m_xorig = stream->ReadInteger();
    m_yorig = stream->ReadInteger();
    ClampBoundingBox();
    const int32_t count = stream->ReadInteger();
    const bool sized = m_width >= 0 && m_height >= 0 && m_width <= kBitmapMaxSide && m_height <= kBitmapMaxSide;
    if (stream->Failed() || !sized || !ReadStreamBitmaps(stream, count)) return false;
    if (count > 0 && (m_bitmaps[0]->GetWidth() != m_width || m_bitmaps[0]->GetHeight() != m_height)) return false;
    m_frameCount = count;
    ComputeMasks();
    // The box is the stored one; the radius is not stored, and view culling
    // needs it for the whole frame to be seen.
    ComputeRadius();
    return true;
}

bool CSprite::ReadNewStreamForm(CStream* stream)
{
    m_xorig = stream->ReadInteger();
    m_yorig = stream->ReadInteger();
    const int32_t count = stream->ReadInteger();
    if (stream->Failed() || !ReadStreamBitmaps(stream, count)) return false;
    if (count > 0) {
        m_width = m_bitmaps[count - 1]->GetWidth();
        m_height = m_bitmaps[count - 1]->GetHeight();
    }
    m_frameCount = count;
    m_separateMasks = stream->ReadBoolean();
    if (stream->Failed()) return false;
    if (count > 0 && !ReadStreamMasks(stream, m_separateMasks ? count : 1)) return false;
    ComputeBoundingBox();
    return true;
}

bool CSprite::LoadFromStream(CStream* stream)
{
    Clear();
    const int32_t version = stream->ReadInteger();
    bool read = false;
    if (version == kStreamVersionOld)
        read = ReadOldStreamForm(stream);
    else if (version == kStreamVersionNew)
        read = ReadNewStreamForm(stream);
    if (!read) Clear();
    return read;
}
