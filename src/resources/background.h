#pragma once
// CBackground: a single image that rooms draw as background and foreground
// layers and as the source of tiles.  A game-file background draws from its
// texture-page entry; one made at run time holds a CBitmap32 and a texture
// of its own.  The background table follows the resource-table pattern of
// sprite_table.h.
#include <cstdint>

#include "resources/game_file.h"

class CBitmap32;
struct TexturePageEntry;

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // The BGND entry at a file offset, inside `chunk`; false when damaged.
    bool LoadFromChunk(const WadChunk& chunk, uint32_t entry);
    // The file (save folder first, then program folder) decoded as PNG;
    // false when it is in neither folder or does not decode.
    bool LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // Takes 32-bit pixels (0xAARRGGBB) as the image: the screen, surface and
    // file forms all build through it.
    bool CreateFromPixels(const uint32_t* pixels, int width, int height, bool transparent, bool smooth, bool preload,
                          bool keepAlpha);
    void CreateColor(int width, int height, int colour, bool preload);
    // A gradient of the two colours (CBitmap32::CreateGradient's kinds).
    void CreateGradient(int width, int height, int colour1, int colour2, int kind, bool preload);
    void SetAlphaFromBackground(const CBackground* other);
    void Assign(const CBackground* other);
    void CreateTexture();
    void FreeTexture();
    void Clear();

    TexturePageEntry* GetEntry() const { return m_tpe; }
    int GetTextureId() const { return m_texture; }
    const CBitmap32* GetBitmapPixels() const { return m_bitmap; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool GetTransparent() const { return m_transparent != 0; }
    bool GetSmooth() const { return m_smooth != 0; }
    bool GetPreload() const { return m_preload != 0; }

    void Draw(float x, float y) const;
    void DrawExt(float x, float y, float xscale, float yscale, float angle, int colour, float alpha) const;
    void DrawStretched(float x, float y, float width, float height, int colour, float alpha) const;
    void DrawPart(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                  int colour, float alpha) const;
    void DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                     float angle, int colour1, int colour2, int colour3, int colour4, float alpha) const;
    void DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float regionLeft,
                   float regionTop, float regionWidth, float regionHeight, int colour, float alpha) const;

private:
    void TakeBitmap(CBitmap32* bitmap, bool preload);

    int32_t m_width = 0, m_height = 0;
    uint8_t m_transparent = 0, m_smooth = 0, m_preload = 0;
    int32_t m_texture = -1;
    CBitmap32* m_bitmap = nullptr;
    TexturePageEntry* m_tpe = nullptr;  // in the game data block, not owned
};

// ---- The background table --------------------------------------------------------

bool Background_Load(const WadChunk& chunk);
void Background_InitTextures();
void Background_FreeTextures();
int Background_Number();
bool Background_Exists(int index);
CBackground* Background_Data(int index);
const char* Background_GetName(int index);
int Background_Find(const char* name);
int Background_Add(const char* name, bool transparent, bool smooth, bool preload);
bool Background_Replace(int index, const char* name, bool transparent, bool smooth, bool preload);
int Background_AddAlpha(const char* name, bool preload);
bool Background_ReplaceAlpha(int index, const char* name, bool preload);
bool Background_Delete(int index);
int Background_Duplicate(int index);
bool Background_Assign(int destination, int source);
int Background_AddNew();
void Background_Free();
