// Drawing built-ins for sprites and backgrounds, and their texture getters.
#include <cmath>

#include "builtins/function_draw.h"
#include "foundation/int_math.h"
#include "graphics/gr_core.h"
#include "graphics/primitives.h"
#include "resources/background.h"
#include "resources/path.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "script/error_report.h"
#include "world/instance.h"
#include "world/instance_resources.h"
#include "world/main_loop.h"
#include "world/room.h"

// Declares a handler with the signature every built-in of the table shares. The unused marks are
// needed because some handlers read no arguments (draw_self) or set no result (all the draw_*
// ones). The other-instance parameter is never named because no handler here uses it.
#define IMAGE_HANDLER(name)                                                                                     \
    void name([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self, CInstance* /*other*/, \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

namespace {

// The blend colour that the plain variants pass. Their _ext counterparts take a rounded colour
// argument in its place.
constexpr int kWhite = 0xFFFFFF;

// Reads positions, sizes, scales, angles, alphas and part rectangles. Each argument is narrowed to
// a float, and a missing argument reads as 0.
float F(int32_t argc, const ScriptValue* args, int32_t i) { return DrawArg_Float(argc, args, i); }
// Reads colours and the background and path indices. It rounds through MathArg_Nearest, not
// DrawArg_RoundFloat.
int32_t Round(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
// The alpha that the non-_ext variants draw with, in place of an alpha argument.
float CurrentAlpha() { return GR_GetAlpha(); }

// Floors in double and then truncates to 32 bits. For example, 2.7 becomes 2 and -0.5 becomes -1,
// so a frame of -0.5 still falls back to the instance's own frame.
int32_t FloorToInt(float value) { return int_math::TruncToInt32(std::floor(double(value))); }
// Without a calling instance the own frame is 0. For example, image_index 3.8 gives frame 3.
int32_t OwnFrame(const CInstance* self) { return self != nullptr ? FloorToInt(self->image_index) : 0; }

// The sprite and frame of a draw_sprite* call: the sprite index truncated,
// the frame narrowed and rounded down, a frame below 0 meaning the calling
// instance's own.  Null (after the report) when the sprite does not exist.
struct SpriteArgs {
    const CSprite* sprite;
    // Not wrapped here; it goes to the sprite's draw method unchanged, so it may pass the frame
    // count.
    int32_t frame;
};

// Argument 1 is read before the sprite is looked up, so a bad sprite still costs the frame read.
// The report is shown once, and each caller then skips drawing on the null sprite.
SpriteArgs DrawSprite_Args(const CInstance* self, int32_t argc, const ScriptValue* args)
{
    int32_t frame = FloorToInt(F(argc, args, 1));
    if (frame < 0) frame = OwnFrame(self);
    // Sprite indices are truncated while background indices are rounded. For example, 2.6 names
    // sprite 2 but background 3.
    const CSprite* sprite = Sprite_Data(MathArg_Trunc32(argc, args, 0));
    if (sprite == nullptr) Error_Show_Action("Trying to draw non-existing sprite.", false);
    return SpriteArgs{sprite, frame};
}

const CBackground* DrawBackground_Arg(int32_t argc, const ScriptValue* args)
{
    const CBackground* background = Background_Data(Round(argc, args, 0));
    if (background == nullptr) Error_Show_Action("Trying to draw non-existing background.", false);
    return background;
}

// The tiling area: the current room from (0, 0).
struct TileArea {
    float width, height;
};
// With no room running, the area is 0 by 0. The tiled calls pass it as the rectangle from (0, 0),
// e.g. 0, 0, 640, 480 for a 640x480 room.
TileArea RoomArea()
{
    if (g_RunRoom == nullptr) return TileArea{0.0f, 0.0f};
    return TileArea{float(g_RunRoom->width), float(g_RunRoom->height)};
}

// ---- Sprites ------------------------------------------------------------------

IMAGE_HANDLER(F_DrawSelf)
{
    // With no calling instance nothing is drawn and nothing is reported.
    if (self == nullptr) return;
    // Draws the instance's own sprite at its own position, scale, angle, blend and alpha. Unlike
    // draw_sprite, it does not use the global alpha.
    const CSprite* sprite = Sprite_Data(self->GetSpriteIndex());
    if (sprite == nullptr) {
        Error_Show_Action("Trying to draw non-existing sprite.", false);
        return;
    }
    // image_blend is converted to int here rather than rounded half to even as the _ext arguments
    // are.
    sprite->Draw(OwnFrame(self), self->GetX(), self->GetY(), self->GetImageXScale(), self->GetImageYScale(),
                 self->GetImageAngle(), int(self->image_blend), self->image_alpha);
}

IMAGE_HANDLER(F_DrawSprite)
{
    // Arguments are sprite, frame, x and y. The sprite is drawn at scale 1, angle 0, in white,
    // with the current alpha.
    const SpriteArgs s = DrawSprite_Args(self, argc, args);
    if (s.sprite != nullptr) s.sprite->Draw(s.frame, F(argc, args, 2), F(argc, args, 3), 1.0f, 1.0f, 0.0f, kWhite, CurrentAlpha());
}

IMAGE_HANDLER(F_DrawSpriteExt)
{
    const SpriteArgs s = DrawSprite_Args(self, argc, args);
    if (s.sprite == nullptr) return;
    // Arguments 2 to 8 are x, y, the two scales and the angle as floats, then a rounded colour and
    // a float alpha.
    s.sprite->Draw(s.frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5), F(argc, args, 6),
                   Round(argc, args, 7), F(argc, args, 8));
}

// Both indices truncated, and a negative frame is kept: the sprite wraps it.
IMAGE_HANDLER(F_DrawSpritePos)
{
    // Skips DrawSprite_Args, so there is no floor and no own-frame fallback. A frame of -0.5
    // truncates to 0, and -2 reaches DrawPos as -2.
    const CSprite* sprite = Sprite_Data(MathArg_Trunc32(argc, args, 0));
    if (sprite == nullptr) {
        Error_Show_Action("Trying to draw non-existing sprite.", false);
        return;
    }
    // The eight floats of arguments 2 to 9 go to DrawPos in order. The blend is white and the
    // alpha is argument 10.
    sprite->DrawPos(MathArg_Trunc32(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                    F(argc, args, 5), F(argc, args, 6), F(argc, args, 7), F(argc, args, 8), F(argc, args, 9), kWhite,
                    F(argc, args, 10));
}

IMAGE_HANDLER(F_DrawSpriteStretched)
{
    const SpriteArgs s = DrawSprite_Args(self, argc, args);
    if (s.sprite == nullptr) return;
    // Arguments 2 to 5 are four floats. The colour is white and the alpha is the current one.
    s.sprite->DrawStretched(s.frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5), kWhite,
                            CurrentAlpha());
}

IMAGE_HANDLER(F_DrawSpriteStretchedExt)
{
    const SpriteArgs s = DrawSprite_Args(self, argc, args);
    if (s.sprite == nullptr) return;
    // Same four floats, with the colour rounded from argument 6 and the alpha from argument 7.
    s.sprite->DrawStretched(s.frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                            Round(argc, args, 6), F(argc, args, 7));
}

IMAGE_HANDLER(F_DrawSpritePart)
{
    const SpriteArgs s = DrawSprite_Args(self, argc, args);
    if (s.sprite == nullptr) return;
    // Arguments 2 to 7 are six floats passed in order, at scale 1, in white, with the current
    // alpha.
    s.sprite->DrawPart(s.frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                       F(argc, args, 6), F(argc, args, 7), 1.0f, 1.0f, kWhite, CurrentAlpha());
}

IMAGE_HANDLER(F_DrawSpritePartExt)
{
    const SpriteArgs s = DrawSprite_Args(self, argc, args);
    if (s.sprite == nullptr) return;
    // As draw_sprite_part, but with two scales from arguments 8 and 9, a rounded colour from
    // argument 10 and an alpha from argument 11.
    s.sprite->DrawPart(s.frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                       F(argc, args, 6), F(argc, args, 7), F(argc, args, 8), F(argc, args, 9), Round(argc, args, 10),
                       F(argc, args, 11));
}

IMAGE_HANDLER(F_DrawSpriteGeneral)
{
    const SpriteArgs s = DrawSprite_Args(self, argc, args);
    if (s.sprite == nullptr) return;
    // Nine floats (arguments 2 to 10), then four rounded colours (arguments 11 to 14), then the
    // alpha (argument 15).
    s.sprite->DrawGeneral(s.frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                          F(argc, args, 6), F(argc, args, 7), F(argc, args, 8), F(argc, args, 9), F(argc, args, 10),
                          Round(argc, args, 11), Round(argc, args, 12), Round(argc, args, 13), Round(argc, args, 14),
                          F(argc, args, 15));
}

IMAGE_HANDLER(F_DrawSpriteTiled)
{
    const SpriteArgs s = DrawSprite_Args(self, argc, args);
    if (s.sprite == nullptr) return;
    const TileArea area = RoomArea();
    // Tiles along both axes over the whole room area, at scale 1.
    s.sprite->DrawTiled(s.frame, F(argc, args, 2), F(argc, args, 3), 1.0f, 1.0f, true, true, 0.0f, 0.0f, area.width,
                        area.height, kWhite, CurrentAlpha());
}

IMAGE_HANDLER(F_DrawSpriteTiledExt)
{
    const SpriteArgs s = DrawSprite_Args(self, argc, args);
    if (s.sprite == nullptr) return;
    const TileArea area = RoomArea();
    // Same room-wide tiling, with the scales from arguments 4 and 5.
    s.sprite->DrawTiled(s.frame, F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5), true, true,
                        0.0f, 0.0f, area.width, area.height, Round(argc, args, 6), F(argc, args, 7));
}

// ---- Backgrounds ----------------------------------------------------------------

IMAGE_HANDLER(F_DrawBackground)
{
    const CBackground* b = DrawBackground_Arg(argc, args);
    // Background arguments start one earlier than sprite ones because there is no frame, so x and
    // y are arguments 1 and 2.
    if (b != nullptr) b->DrawExt(F(argc, args, 1), F(argc, args, 2), 1.0f, 1.0f, 0.0f, kWhite, CurrentAlpha());
}

IMAGE_HANDLER(F_DrawBackgroundExt)
{
    const CBackground* b = DrawBackground_Arg(argc, args);
    if (b == nullptr) return;
    // Arguments 3 to 5 are the two scales and the angle, 6 is a rounded colour and 7 is the alpha.
    b->DrawExt(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
               Round(argc, args, 6), F(argc, args, 7));
}

IMAGE_HANDLER(F_DrawBackgroundStretched)
{
    const CBackground* b = DrawBackground_Arg(argc, args);
    if (b == nullptr) return;
    // Arguments 1 to 4 are four floats, drawn in white with the current alpha.
    b->DrawStretched(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), kWhite, CurrentAlpha());
}

IMAGE_HANDLER(F_DrawBackgroundStretchedExt)
{
    const CBackground* b = DrawBackground_Arg(argc, args);
    if (b == nullptr) return;
    b->DrawStretched(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), Round(argc, args, 5),
                     F(argc, args, 6));
}

IMAGE_HANDLER(F_DrawBackgroundPart)
{
    const CBackground* b = DrawBackground_Arg(argc, args);
    if (b == nullptr) return;
    // Six floats from arguments 1 to 6, at scale 1.
    b->DrawPart(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                F(argc, args, 6), 1.0f, 1.0f, kWhite, CurrentAlpha());
}

IMAGE_HANDLER(F_DrawBackgroundPartExt)
{
    const CBackground* b = DrawBackground_Arg(argc, args);
    if (b == nullptr) return;
    b->DrawPart(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                F(argc, args, 6), F(argc, args, 7), F(argc, args, 8), Round(argc, args, 9), F(argc, args, 10));
}

IMAGE_HANDLER(F_DrawBackgroundGeneral)
{
    const CBackground* b = DrawBackground_Arg(argc, args);
    if (b == nullptr) return;
    // Eight floats, four rounded colours from arguments 10 to 13, and the alpha from argument 14.
    b->DrawGeneral(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                   F(argc, args, 6), F(argc, args, 7), F(argc, args, 8), F(argc, args, 9), Round(argc, args, 10),
                   Round(argc, args, 11), Round(argc, args, 12), Round(argc, args, 13), F(argc, args, 14));
}

IMAGE_HANDLER(F_DrawBackgroundTiled)
{
    const CBackground* b = DrawBackground_Arg(argc, args);
    if (b == nullptr) return;
    const TileArea area = RoomArea();
    // Tiling mirrors the sprite form, over the room from (0, 0).
    b->DrawTiled(F(argc, args, 1), F(argc, args, 2), 1.0f, 1.0f, true, true, 0.0f, 0.0f, area.width, area.height,
                 kWhite, CurrentAlpha());
}

IMAGE_HANDLER(F_DrawBackgroundTiledExt)
{
    const CBackground* b = DrawBackground_Arg(argc, args);
    if (b == nullptr) return;
    const TileArea area = RoomArea();
    b->DrawTiled(F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), true, true, 0.0f, 0.0f,
                 area.width, area.height, Round(argc, args, 5), F(argc, args, 6));
}

// ---- Paths ------------------------------------------------------------------------

// Absolute: drawn where the path lies; otherwise with its start at (x, y).
IMAGE_HANDLER(F_DrawPath)
{
    // The path index is rounded to the nearest, like backgrounds.
    const CPath* path = Path_Data(Round(argc, args, 0));
    if (path == nullptr) {
        Error_Show_Action("Trying to drawn non-existing path.", false);
        return;
    }
    // Argument 3 counts as true from 0.5 on. When it is true, arguments 1 and 2 are ignored and 0
    // is passed for both.
    const bool absolute = DrawArg_Flag(argc, args, 3);
    Path_Draw(path, absolute ? 0.0f : F(argc, args, 1), absolute ? 0.0f : F(argc, args, 2), absolute);
}

// ---- Texture getters -------------------------------------------------------------

// A frame rounded to the nearest (not down); below 0 the instance's own frame.
IMAGE_HANDLER(F_SpriteGetTexture)
{
    // Rounded, not truncated as in draw_sprite*. For example, 2.5 gives sprite 2 (half to even).
    const CSprite* sprite = Sprite_Data(Round(argc, args, 0));
    if (sprite == nullptr) {
        Error_Show_Action("Trying to get texture from non-existing sprite.", false);
        return;
    }
    // The -1 is set only once the sprite exists. On a missing sprite the result is left as the
    // caller set it.
    ScriptValue_SetReal(result, -1.0);
    // A sprite without frames answers -1.
    if (sprite->GetFrameCount() <= 0) return;
    // Rounded half to even after narrowing. For example, 1.5 gives frame 2 and 2.5 gives frame 2.
    int32_t frame = DrawArg_RoundFloat(argc, args, 1);
    if (frame < 0) frame = OwnFrame(self);
    // Folded by the sprite's WrapIndex against the frame count before the lookup, so an
    // out-of-range frame still yields an entry.
    frame = CSprite::WrapIndex(frame, sprite->GetFrameCount());
    TexturePageEntry* entry = sprite->GetEntry(frame);
    // A texture page entry's handle is preferred. Without one, the frame's texture id is used.
    ScriptValue_SetReal(result, entry != nullptr ? GR_Texture_Entry_Handle(entry) : sprite->GetTextureId(frame));
}

IMAGE_HANDLER(F_BackgroundGetTexture)
{
    const CBackground* background = Background_Data(Round(argc, args, 0));
    if (background == nullptr) {
        Error_Show_Action("Trying to get texture from non-existing background.", false);
        return;
    }
    TexturePageEntry* entry = background->GetEntry();
    // Same choice as for sprites, with no frame involved.
    ScriptValue_SetReal(result, entry != nullptr ? GR_Texture_Entry_Handle(entry) : background->GetTextureId());
}

// Each row gives a script name, its handler, and a count equal to the highest argument index the
// handler reads plus one. For example, 16 for draw_sprite_general, which reads arguments 0 to 15.
const MathFamilyEntry kImageFunctions[] = {
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"background_get_texture", F_BackgroundGetTexture, 1},
    {"draw_self", F_DrawSelf, 0},
    {"draw_sprite", F_DrawSprite, 4},
    {"draw_sprite_ext", F_DrawSpriteExt, 9},
    {"draw_sprite_pos", F_DrawSpritePos, 11},
    {"draw_sprite_stretched", F_DrawSpriteStretched, 6},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt, 8},
    {"draw_sprite_part", F_DrawSpritePart, 8},
    {"draw_sprite_part_ext", F_DrawSpritePartExt, 12},
    {"draw_sprite_general", F_DrawSpriteGeneral, 16},
    {"draw_sprite_tiled", F_DrawSpriteTiled, 4},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt, 8},
    {"draw_background", F_DrawBackground, 3},
    {"draw_background_ext", F_DrawBackgroundExt, 8},
    {"draw_background_stretched", F_DrawBackgroundStretched, 5},
    {"draw_background_stretched_ext", F_DrawBackgroundStretchedExt, 7},
    {"draw_background_part", F_DrawBackgroundPart, 7},
    {"draw_background_part_ext", F_DrawBackgroundPartExt, 11},
    {"draw_background_general", F_DrawBackgroundGeneral, 15},
    {"draw_background_tiled", F_DrawBackgroundTiled, 3},
    {"draw_background_tiled_ext", F_DrawBackgroundTiledExt, 7},
    {"draw_path", F_DrawPath, 4},
};

}  // namespace

// A span over the static table, valid for the whole run.
std::span<const MathFamilyEntry> DrawImageFunctions() { return kImageFunctions; }
