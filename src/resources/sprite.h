#pragma once
// CSprite: an animated image resource, a run of equally sized frames with one
// origin, one bounding box and optional collision masks (one per frame, or one
// shared by all).  A sprite holds its frames in exactly one of two forms:
// texture-page entries of the game file (nothing owned, no pixels), or bitmaps
// with a texture of their own (sprites built at run time).  Every operation
// that needs pixels works on the bitmap form only.
#include <cstdint>

#include "resources/game_file.h"

class CBitmap32;
class CStream;
struct TexturePageEntry;

// Bounding-box modes.
constexpr int kBBoxAutomatic = 0;
constexpr int kBBoxFullImage = 1;
constexpr int kBBoxManual = 2;

// A collision mask: width x height bytes, rows from the top, 1 = solid.
struct SpriteMask {
    uint32_t size;
    uint8_t* bytes;
};

// {left, top, right, bottom}, inclusive, in room pixels (or frame pixels).
struct SpriteRect {
    int32_t left, top, right, bottom;
};

// Where an instance shows a frame: its frame index, box, integer position,
// scales and angle in degrees (counter-clockwise).
struct SpritePlacement {
    int frame;
    SpriteRect bbox;
    int x, y;
    float xscale, yscale;
    float angle;
};

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // ---- Loading ----
    // Fills the sprite from its SPRT entry at a file offset, inside `chunk`;
    // false (with the load error recorded) for a damaged entry.
    bool LoadFromChunk(const WadChunk& chunk, uint32_t entry);
    // The older stream form (sprite_stream.cpp):
    // version 542 or 800; false for another version or a damaged stream, and
    // the sprite is then empty.  Textures are not made here: CreateTextures
    // (Sprite_InitTextures for the table) makes them.
    bool LoadFromStream(CStream* stream);
    // PNG data; false when it does not decode (the sprite is then empty).
    bool LoadFromMemory(const void* data, int size, int frames, bool precise, bool transparent, bool smooth,
                        int xorig, int yorig, bool keepAlpha);
    // The file from the save folder when it is there, else the program folder.
    bool LoadFromFile(const char* name, int frames, bool precise, bool transparent, bool smooth, bool preload,
                      int xorig, int yorig, bool keepAlpha);
    // 32-bit pixels already decoded (0xAARRGGBB), transparent 0.
    bool LoadFromPixels(const uint32_t* pixels, int width, int height, int frames, bool precise, bool smooth,
                        int xorig, int yorig, bool keepAlpha);
    // A one-frame sprite from 0xAARRGGBB pixels read off the screen or a
    // surface: with `transparent` the bottom-left colour becomes see-through,
    // with `copyAlpha` the pixels' own alpha is kept.  False when no image
    // could be made (the sprite is then empty).
    bool CreateFromSurface(const uint32_t* pixels, int width, int height, bool precise, bool transparent,
                           bool smooth, bool preload, int xorig, int yorig, bool copyAlpha);
    // Appends such an image as a frame (resized to the sprite's size).
    void AddFromSurface(const uint32_t* pixels, int width, int height, bool transparent, bool smooth,
                        bool copyAlpha);
    // Appends copies of another sprite's bitmaps, resized to this one's size.
    void Merge(const CSprite* other);
    // Makes this sprite a copy of another (entries shared, bitmaps copied).
    void Assign(const CSprite* other);
    void SetAlphaFromSprite(const CSprite* other);

    // ---- Queries and settings ----
    int GetFrameCount() const { return m_frameCount; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetXOrigin() const { return m_xorig; }
    int GetYOrigin() const { return m_yorig; }
    void SetOrigin(int x, int y) { m_xorig = x, m_yorig = y; }
    int GetBoundingRadius() const { return m_radius; }
    SpriteRect GetBoundingBox() const { return {m_bboxLeft, m_bboxTop, m_bboxRight, m_bboxBottom}; }
    int GetBBoxMode() const { return m_bboxMode; }
    bool GetPrecise() const { return m_precise != 0; }
    bool GetTransparent() const { return m_transparent != 0; }
    bool GetSmooth() const { return m_smooth != 0; }
    bool GetPreload() const { return m_preload != 0; }
    bool GetSeparateMasks() const { return m_separateMasks != 0; }
    bool HasMasks() const { return m_masksPresent != 0; }
    int GetMaskCount() const { return m_maskCount; }
    // The mask of a frame (frame modulo the mask count), or null without masks.
    const SpriteMask* GetMask(int frame) const;
    bool UsesTexturePages() const { return m_tpe != nullptr; }
    // The frame's texture-page entry (game-file sprites), else null.
    TexturePageEntry* GetEntry(int frame) const;
    // The frame's texture id (run-time sprites), else -1.
    int GetTextureId(int frame) const;
    // The frame's bitmap, or null.
    const CBitmap32* GetBitmap(int frame) const;
    // {x offset, y offset, x offset + width, y offset + height} of an entry, or
    // the opaque area of a bitmap; all zero outside the frames.
    SpriteRect GetFrameBounds(int frame) const;
    // A new bitmap of the frame whose pixels are bytes R, G, B, A (sprite_save);
    // null outside the frames or for a sprite without bitmaps.
    CBitmap32* SaveToFile(int frame) const;
    void SetBoundingBox(int left, int top, int right, int bottom);
    void SetBBoxMode(int mode);
    void SetPrecise(bool precise);

    void CreateTextures();
    void FreeTextures();
    void ComputeBoundingBox();
    void ClampBoundingBox();
    void Clear();

    // ---- Collision masks (mask.cpp) ----
    void ComputeMasks();
    void FreeMasks();
    bool CollisionSprite(const SpritePlacement& self, const CSprite* other, const SpritePlacement& them) const;
    bool CollisionPoint(const SpritePlacement& self, int px, int py) const;
    bool CollisionRectangle(const SpritePlacement& self, const SpriteRect& rect) const;
    bool CollisionEllipse(const SpritePlacement& self, const SpriteRect& rect) const;
    bool CollisionLine(const SpritePlacement& self, int x1, int y1, int x2, int y2) const;

    // ---- Drawing ----
    // The frame drawn is the index modulo the frame count; no frames, no drawing.
    void DrawSimple(int index, float x, float y) const;
    void Draw(int index, float x, float y, float xscale, float yscale, float angle, int colour, float alpha) const;
    void DrawStretched(int index, float x, float y, float width, float height, int colour, float alpha) const;
    void DrawPart(int index, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, int colour, float alpha) const;
    void DrawGeneral(int index, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, int colour1, int colour2, int colour3, int colour4,
                     float alpha) const;
    void DrawTiled(int index, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                   float regionLeft, float regionTop, float regionWidth, float regionHeight, int colour,
                   float alpha) const;
    // Game-file sprites only: run-time sprites have no four-corner drawing.
    void DrawPos(int index, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 int colour, float alpha) const;

    // Frame index reduced into 0..count - 1 (count > 0).
    static int WrapIndex(int index, int count);

private:
    // The two versions of the stream form after the version word.
    bool ReadOldStreamForm(CStream* stream);
    bool ReadNewStreamForm(CStream* stream);
    // The frame bitmaps of the stream form, all valid and of one size.
    bool ReadStreamBitmaps(CStream* stream, int32_t count);
    // `count` masks in the mask stream form, each of the sprite's size (mask.cpp).
    bool ReadStreamMasks(CStream* stream, int32_t count);
    bool UnpackChunkMasks(const WadChunk& chunk, uint32_t at, int32_t count);
    bool ReadChunkFrames(const WadChunk& chunk, uint32_t at);
    bool BuildFromImage(const uint32_t* pixels, int width, int height, int frames, bool transparent, bool smooth,
                        bool keepAlpha);
    void FinishPixelLoad(int xorig, int yorig, bool precise);
    void ComputeRadius();
    void FreeBitmaps();
    void AppendBitmap(CBitmap32* bitmap);
    bool Culled(float x, float y, float rx, float ry) const;
    // The frame to draw, or -1 when the sprite has none.
    int FrameOf(int index) const;
    // Local pixel of the shape tests (floor, divide by the scales).
    bool MaskSolidAt(const SpriteMask* mask, int lx, int ly, bool anyNonZero) const;
    // The rectangle test, or with `ellipse` the test of the ellipse inscribed
    // in the rectangle: a solid mask pixel under a screen pixel of the shape.
    bool ShapeHasSolid(const SpritePlacement& self, const SpriteRect& rect, bool ellipse) const;

    int32_t m_bboxMode = kBBoxAutomatic;
    int32_t m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;
    int32_t m_frameCount = 0;
    int32_t m_width = 1, m_height = 1;
    int32_t m_xorig = 0, m_yorig = 0;
    // Largest distance from the origin to a frame corner, rounded up: view culling.
    int32_t m_radius = 0;
    uint8_t m_precise = 1;
    uint8_t m_masksPresent = 0;
    uint8_t m_transparent = 1;
    uint8_t m_smooth = 0;
    uint8_t m_preload = 1;
    uint8_t m_separateMasks = 1;
    int32_t m_maskCount = 0;
    SpriteMask* m_masks = nullptr;
    int32_t m_bitmapCount = 0;
    CBitmap32** m_bitmaps = nullptr;
    int32_t m_textureCount = 0;
    int32_t* m_textures = nullptr;     // one per bitmap, -1 when none
    // Game-file sprites: one entry per frame.  The entries live in the game
    // data block and are shared; this array of their addresses is owned (the
    // file keeps 32-bit offsets, which cannot hold the addresses).
    TexturePageEntry** m_tpe = nullptr;
};

// Degrees to the radians that Graphics takes, pi in single precision.
float Sprite_DegreesToRadians(float degrees);
