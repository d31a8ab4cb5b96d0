// Tile and surface built-ins of the "Graphic.." family.
#include <cmath>

#include "builtins/function_draw.h"
#include "foundation/int_math.h"
#include "foundation/memory_manager.h"
#include "graphics/gr_core.h"
#include "graphics/screen_save.h"
#include "graphics/surface.h"
#include "resources/background.h"
#include "script/error_report.h"
#include "world/main_loop.h"
#include "world/room.h"

// Declares a built-in with the signature every table entry shares. The self and other instances
// are never read here, and result, argc and args are marked maybe_unused because some handlers
// skip them: surface_reset_target reads no arguments, and the setters and layer calls return
// nothing.
#define SURFACE_HANDLER(name)                                                                                 \
    void name([[maybe_unused]] ScriptValue* result, CInstance* /*self*/, CInstance* /*other*/,                 \
              [[maybe_unused]] int32_t argc, [[maybe_unused]] ScriptValue* args)

namespace {

// The blend colour that tile_add gives a new tile, and the colour passed to the draw calls that
// take no colour argument of their own.
constexpr int kWhite = 0xFFFFFF;

// Short readers for argument i. Round goes through the maths reader (MathArg_Nearest) and RoundF
// through the drawing one (DrawArg_RoundFloat), so the same argument can round differently
// depending on which one a handler picks. F reads a float and Flag a truth value, both through the
// drawing readers.
int32_t Round(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Nearest(argc, args, i); }
int32_t RoundF(int32_t argc, const ScriptValue* args, int32_t i) { return DrawArg_RoundFloat(argc, args, i); }
float F(int32_t argc, const ScriptValue* args, int32_t i) { return DrawArg_Float(argc, args, i); }
bool Flag(int32_t argc, const ScriptValue* args, int32_t i) { return DrawArg_Flag(argc, args, i); }
void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

// ---- Tiles ----------------------------------------------------------------------------

// The tile of the id in argument 0, or null after "Tile does not exist.".
RoomTile* TileArg(int32_t argc, const ScriptValue* args)
{
    CRoom* room = g_RunRoom;
    // The id is turned into an index by FindTile, then into a tile by Tile. With no running room
    // the pointer stays null, so the same message appears whether the room or the tile is missing.
    RoomTile* tile = room != nullptr ? room->Tile(room->FindTile(Round(argc, args, 0))) : nullptr;
    if (tile == nullptr) Error_Show_Action("Tile does not exist.", false);
    return tile;
}

SURFACE_HANDLER(F_TileAdd)
{
    // Set first, so every early return below answers -1.
    SetReal(result, -1);
    const int32_t background = Round(argc, args, 0);
    // The background is checked before the room. With no room, a bad background still shows its
    // message, while a good one returns -1 silently.
    if (!Background_Exists(background)) {
        Error_Show_Action("Background does not exist.", false);
        return;
    }
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    RoomTile tile{};
    tile.background = background;
    // The source region inside the background is stored as rounded integers. The position and
    // depth that follow are stored as floats with their fractions kept.
    tile.left = Round(argc, args, 1);
    tile.top = Round(argc, args, 2);
    tile.width = Round(argc, args, 3);
    tile.height = Round(argc, args, 4);
    tile.x = F(argc, args, 5);
    tile.y = F(argc, args, 6);
    tile.depth = F(argc, args, 7);
    // A new tile starts unscaled, fully opaque, untinted and visible. tile_set_scale,
    // tile_set_alpha, tile_set_blend and tile_set_visible change these later.
    tile.xscale = tile.yscale = tile.alpha = 1.0f;
    tile.blend = kWhite;
    tile.visible = true;
    // AddTile answers an index, but the script gets the tile's id read back from the stored tile.
    // Ids and indices are not the same numbers: every other handler turns an id back into an index
    // through FindTile.
    const RoomTile* added = room->Tile(room->AddTile(tile));
    if (added != nullptr) SetReal(result, added->id);
}

SURFACE_HANDLER(F_TileDelete)
{
    CRoom* room = g_RunRoom;
    // No room is folded into the index -1, so the single check below covers both a missing room
    // and an unknown id.
    const int32_t index = room != nullptr ? room->FindTile(Round(argc, args, 0)) : -1;
    if (index < 0) {
        Error_Show_Action("Tile does not exist.", false);
        return;
    }
    room->DeleteTile(index);
}

SURFACE_HANDLER(F_TileExists)
{
    CRoom* room = g_RunRoom;
    // Answers 1 or 0 and shows no message for an unknown id, unlike the getters and setters.
    SetReal(result, room != nullptr && room->FindTile(Round(argc, args, 0)) >= 0 ? 1.0 : 0.0);
}

SURFACE_HANDLER(F_TileFind)
{
    CRoom* room = g_RunRoom;
    const RoomTile* tile = room != nullptr ? room->Tile(room->FindTileAt(F(argc, args, 0), F(argc, args, 1),
                                                                         Flag(argc, args, 2)))
                                           : nullptr;
    // The id of the tile found at the point, or -1 when there is no room or no tile there. The
    // third argument is passed to FindTileAt as a flag.
    SetReal(result, tile != nullptr ? tile->id : -1);
}

SURFACE_HANDLER(F_TileDeleteAt)
{
    // Silent when no room is running; no value is set.
    if (g_RunRoom != nullptr) g_RunRoom->DeleteTileAt(F(argc, args, 0), F(argc, args, 1), Flag(argc, args, 2));
}

// Getters answer 0 (the result's start) for a tile that does not exist.
#define TILE_GETTER(name, expression)                                                                          \
    SURFACE_HANDLER(name)                                                                                      \
    {                                                                                                          \
        const RoomTile* tile = TileArg(argc, args);                                                            \
        if (tile != nullptr) SetReal(result, double(expression));                                              \
    }
// Each getter reads one field through TileArg. tile_get_visible turns the flag into 1 or 0, and
// every other field goes through double, so float fields such as depth or alpha keep their
// fractions.
TILE_GETTER(F_TileGetX, tile->x)
TILE_GETTER(F_TileGetY, tile->y)
TILE_GETTER(F_TileGetLeft, tile->left)
TILE_GETTER(F_TileGetTop, tile->top)
TILE_GETTER(F_TileGetWidth, tile->width)
TILE_GETTER(F_TileGetHeight, tile->height)
TILE_GETTER(F_TileGetDepth, tile->depth)
TILE_GETTER(F_TileGetVisible, tile->visible ? 1 : 0)
TILE_GETTER(F_TileGetXScale, tile->xscale)
TILE_GETTER(F_TileGetYScale, tile->yscale)
TILE_GETTER(F_TileGetBlend, tile->blend)
TILE_GETTER(F_TileGetAlpha, tile->alpha)
TILE_GETTER(F_TileGetBackground, tile->background)
#undef TILE_GETTER

SURFACE_HANDLER(F_TileSetPosition)
{
    // Like every setter, this writes nothing once TileArg has reported a missing tile. Argument 0
    // is always the tile id, and the new values start at argument 1.
    RoomTile* tile = TileArg(argc, args);
    if (tile == nullptr) return;
    tile->x = F(argc, args, 1);
    tile->y = F(argc, args, 2);
}
SURFACE_HANDLER(F_TileSetVisible)
{
    // Any argument that Flag reads as true makes the tile visible.
    if (RoomTile* tile = TileArg(argc, args)) tile->visible = Flag(argc, args, 1);
}
SURFACE_HANDLER(F_TileSetBackground)
{
    // The background is stored as the rounded number.
    if (RoomTile* tile = TileArg(argc, args)) tile->background = Round(argc, args, 1);
}
SURFACE_HANDLER(F_TileSetRegion)
{
    // The region is rounded the same way tile_add rounds it, so a region read back by the getters
    // comes out as whole numbers.
    RoomTile* tile = TileArg(argc, args);
    if (tile == nullptr) return;
    tile->left = Round(argc, args, 1);
    tile->top = Round(argc, args, 2);
    tile->width = Round(argc, args, 3);
    tile->height = Round(argc, args, 4);
}
SURFACE_HANDLER(F_TileSetDepth)
{
    if (RoomTile* tile = TileArg(argc, args)) tile->depth = F(argc, args, 1);
}
SURFACE_HANDLER(F_TileSetScale)
{
    RoomTile* tile = TileArg(argc, args);
    if (tile == nullptr) return;
    tile->xscale = F(argc, args, 1);
    tile->yscale = F(argc, args, 2);
}
SURFACE_HANDLER(F_TileSetBlend)
{
    // Rounded to a signed integer first, then cast. A negative colour therefore wraps around: -1
    // is stored as 0xFFFFFFFF.
    if (RoomTile* tile = TileArg(argc, args)) tile->blend = uint32_t(Round(argc, args, 1));
}
SURFACE_HANDLER(F_TileSetAlpha)
{
    if (RoomTile* tile = TileArg(argc, args)) tile->alpha = F(argc, args, 1);
}

SURFACE_HANDLER(F_TileLayerHide)
{
    // The layer handlers pass their depths as floats and do nothing, with no message, when no room
    // is running.
    if (g_RunRoom != nullptr) g_RunRoom->HideTileLayer(F(argc, args, 0));
}
SURFACE_HANDLER(F_TileLayerShow)
{
    if (g_RunRoom != nullptr) g_RunRoom->ShowTileLayer(F(argc, args, 0));
}
SURFACE_HANDLER(F_TileLayerDelete)
{
    if (g_RunRoom != nullptr) g_RunRoom->DeleteTileLayer(F(argc, args, 0));
}
SURFACE_HANDLER(F_TileLayerShift)
{
    // The three arguments go to ShiftTileLayer in their script order.
    if (g_RunRoom != nullptr) g_RunRoom->ShiftTileLayer(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2));
}
SURFACE_HANDLER(F_TileLayerFind)
{
    CRoom* room = g_RunRoom;
    // Like tile_find, this answers the found tile's id or -1.
    const RoomTile* tile =
        room != nullptr ? room->Tile(room->FindTileLayer(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2)))
                        : nullptr;
    SetReal(result, tile != nullptr ? tile->id : -1);
}
SURFACE_HANDLER(F_TileLayerDeleteAt)
{
    if (g_RunRoom != nullptr) g_RunRoom->DeleteTileLayerAt(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2));
}
SURFACE_HANDLER(F_TileLayerDepth)
{
    if (g_RunRoom != nullptr) g_RunRoom->SetTileLayerDepth(F(argc, args, 0), F(argc, args, 1));
}

// ---- Surfaces -----------------------------------------------------------------------

// The surface of argument i, or -1 after "Trying to use non-existing surface.".
int SurfaceArg(int32_t argc, const ScriptValue* args, int32_t i)
{
    // -1 means failure because 0 is a valid surface id. Callers test id >= 0, not truthiness.
    const int id = Round(argc, args, i);
    if (GR_Surface_Exists(id)) return id;
    Error_Show_Action("Trying to use non-existing surface.", false);
    return -1;
}

// The file name of argument i, or null after reporting an absent or empty one.
const char* SurfaceFileName(int32_t argc, const ScriptValue* args, int32_t i)
{
    // Both a missing argument and an empty text are refused with the same message.
    const char* name = MathArg_Text(argc, args, i);
    if (name != nullptr && name[0] != '\0') return name;
    Error_Show_Action("Trying to save surface to empty image file name.", false);
    return nullptr;
}

void SaveRectangle(int id, const char* name, int x, int y, int width, int height)
{
    // A null read saves nothing and shows no message. The pixel block comes back to this function,
    // which frees it with MEM_FREE once the file is written.
    uint32_t* pixels = GR_Surface_Read_Pixels(id, x, y, width, height);
    if (pixels == nullptr) return;
    GR_Save_BMP(name, pixels, width, height);
    MEM_FREE(pixels);
}

// The tiling area: the current room from (0, 0).
void RoomArea(float* width, float* height)
{
    *width = g_RunRoom != nullptr ? float(g_RunRoom->width) : 0.0f;
    *height = g_RunRoom != nullptr ? float(g_RunRoom->height) : 0.0f;
}

SURFACE_HANDLER(F_SurfaceCreate)
{
    // 0 is a valid surface id, so a refused size answers -1; the sides are
    // checked after rounding too (0.4 would make a surface 0 pixels wide).
    SetReal(result, -1);
    // The raw values and the rounded ones are both tested. !(w > 0) also refuses NaN, which fails
    // every comparison; w = -3 fails the same test.
    const double w = MathArg_Real(argc, args, 0), h = MathArg_Real(argc, args, 1);
    const int width = Round(argc, args, 0), height = Round(argc, args, 1);
    if (!(w > 0) || !(h > 0) || width < 1 || height < 1) {
        Error_Show_Action("Invalid surface dimensions", false);
        return;
    }
    SetReal(result, GR_Surface_Create(width, height));
}
SURFACE_HANDLER(F_SurfaceFree) { GR_Surface_Free(Round(argc, args, 0)); }
SURFACE_HANDLER(F_SurfaceExists) { SetReal(result, GR_Surface_Exists(Round(argc, args, 0)) ? 1.0 : 0.0); }
SURFACE_HANDLER(F_SurfaceGetWidth) { SetReal(result, GR_Surface_Get_Width(Round(argc, args, 0))); }
SURFACE_HANDLER(F_SurfaceGetHeight) { SetReal(result, GR_Surface_Get_Height(Round(argc, args, 0))); }
SURFACE_HANDLER(F_SurfaceGetTexture) { SetReal(result, GR_Surface_Get_Texture(Round(argc, args, 0))); }
// Answers 1 or 0 from whether GR_Surface_Set_Target succeeded; the same holds for reset_target
// below.
SURFACE_HANDLER(F_SurfaceSetTarget) { SetReal(result, GR_Surface_Set_Target(Round(argc, args, 0)) ? 1.0 : 0.0); }
SURFACE_HANDLER(F_SurfaceResetTarget) { SetReal(result, GR_Surface_Reset_Target() ? 1.0 : 0.0); }

SURFACE_HANDLER(F_DrawSurface)
{
    const int id = SurfaceArg(argc, args, 0);
    // Only this plain call floors its position to whole pixels: 10.7 draws at 10, and -0.5 draws
    // at -1. The other draw calls pass float positions unchanged.
    if (id >= 0) GR_Surface_Draw(id, std::floor(F(argc, args, 1)), std::floor(F(argc, args, 2)));
}
SURFACE_HANDLER(F_DrawSurfaceExt)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    // The colour, argument 6, is rounded through RoundF, while the alpha, argument 7, stays a
    // float.
    GR_Surface_Draw_Ext(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                        RoundF(argc, args, 6), F(argc, args, 7));
}
SURFACE_HANDLER(F_DrawSurfaceStretched)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    // Without its own colour or alpha, the plain stretched draw uses white and the current drawing
    // alpha from GR_GetAlpha.
    GR_Surface_Draw_Stretched(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), kWhite,
                              GR_GetAlpha());
}
SURFACE_HANDLER(F_DrawSurfaceStretchedExt)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    GR_Surface_Draw_Stretched(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                              RoundF(argc, args, 5), F(argc, args, 6));
}
SURFACE_HANDLER(F_DrawSurfacePart)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    // The fixed 1, 1 are the scales that the _ext form takes from arguments 7 and 8.
    GR_Surface_Draw_Part(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                         F(argc, args, 6), 1, 1, kWhite, GR_GetAlpha());
}
SURFACE_HANDLER(F_DrawSurfacePartExt)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    GR_Surface_Draw_Part(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), F(argc, args, 5),
                         F(argc, args, 6), F(argc, args, 7), F(argc, args, 8), RoundF(argc, args, 9),
                         F(argc, args, 10));
}
SURFACE_HANDLER(F_DrawSurfaceGeneral)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    // Arguments 10 to 13 are four colours, each rounded through RoundF. Argument 14, the alpha,
    // stays a float.
    GR_Surface_Draw_General(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4),
                            F(argc, args, 5), F(argc, args, 6), F(argc, args, 7), F(argc, args, 8), F(argc, args, 9),
                            RoundF(argc, args, 10), RoundF(argc, args, 11), RoundF(argc, args, 12),
                            RoundF(argc, args, 13), F(argc, args, 14));
}
SURFACE_HANDLER(F_DrawSurfaceTiled)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    float width = 0, height = 0;
    // The tiled area is the running room, or 0 by 0 when none is running.
    RoomArea(&width, &height);
    GR_Surface_Draw_Tiled(id, F(argc, args, 1), F(argc, args, 2), 1, 1, true, true, 0, 0, width, height, kWhite,
                          GR_GetAlpha());
}
SURFACE_HANDLER(F_DrawSurfaceTiledExt)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    float width = 0, height = 0;
    RoomArea(&width, &height);
    GR_Surface_Draw_Tiled(id, F(argc, args, 1), F(argc, args, 2), F(argc, args, 3), F(argc, args, 4), true, true, 0,
                          0, width, height, RoundF(argc, args, 5), F(argc, args, 6));
}

SURFACE_HANDLER(F_SurfaceSave)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    const char* name = SurfaceFileName(argc, args, 1);
    // The whole surface, from (0, 0) at its own width and height.
    if (name != nullptr) SaveRectangle(id, name, 0, 0, GR_Surface_Get_Width(id), GR_Surface_Get_Height(id));
}
SURFACE_HANDLER(F_SurfaceSavePart)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    const char* name = SurfaceFileName(argc, args, 1);
    if (name == nullptr) return;
    // The rectangle's corner and size are rounded through RoundF before the pixels are read.
    SaveRectangle(id, name, RoundF(argc, args, 2), RoundF(argc, args, 3), RoundF(argc, args, 4), RoundF(argc, args, 5));
}
SURFACE_HANDLER(F_SurfaceGetPixel)
{
    const int id = SurfaceArg(argc, args, 0);
    if (id < 0) return;
    // Reads a 1 by 1 block at the rounded point. A failed read leaves the result as the handler
    // received it.
    uint32_t* pixel = GR_Surface_Read_Pixels(id, RoundF(argc, args, 1), RoundF(argc, args, 2), 1, 1);
    if (pixel == nullptr) return;
    // The swapped pixel keeps only its low 24 bits, which drops the highest byte.
    SetReal(result, GR_Color_Swap(*pixel) & 0xFFFFFFu);
    MEM_FREE(pixel);
}
SURFACE_HANDLER(F_SurfaceCopy)
{
    const int destination = SurfaceArg(argc, args, 0);
    // The source is checked only when the destination exists, so at most one message appears. A
    // source of -1 then stands for either failure.
    const int source = destination >= 0 ? SurfaceArg(argc, args, 3) : -1;
    if (source < 0) return;
    // surface_copy takes the whole source surface from (0, 0). surface_copy_part takes its source
    // rectangle from arguments 4 to 7.
    GR_Surface_Copy(destination, Round(argc, args, 1), Round(argc, args, 2), source, 0, 0,
                    GR_Surface_Get_Width(source), GR_Surface_Get_Height(source));
}
SURFACE_HANDLER(F_SurfaceCopyPart)
{
    const int destination = SurfaceArg(argc, args, 0);
    const int source = destination >= 0 ? SurfaceArg(argc, args, 3) : -1;
    if (source < 0) return;
    GR_Surface_Copy(destination, Round(argc, args, 1), Round(argc, args, 2), source, Round(argc, args, 4),
                    Round(argc, args, 5), Round(argc, args, 6), Round(argc, args, 7));
}

// Each entry pairs a script name with its handler and argument count. The count is one more than
// the highest argument index the handler reads: draw_surface_general reads up to argument 14, so
// its count is 15.
const MathFamilyEntry kTileSurfaceFunctions[] = {
    {"tile_add", F_TileAdd, 8},
    {"tile_delete", F_TileDelete, 1},
    {"tile_exists", F_TileExists, 1},
    {"tile_find", F_TileFind, 3},
    {"tile_delete_at", F_TileDeleteAt, 3},
    {"tile_get_x", F_TileGetX, 1},
    {"tile_get_y", F_TileGetY, 1},
    {"tile_get_left", F_TileGetLeft, 1},
    {"tile_get_top", F_TileGetTop, 1},
    {"tile_get_width", F_TileGetWidth, 1},
    {"tile_get_height", F_TileGetHeight, 1},
    {"tile_get_depth", F_TileGetDepth, 1},
    {"tile_get_visible", F_TileGetVisible, 1},
    {"tile_get_xscale", F_TileGetXScale, 1},
    {"tile_get_yscale", F_TileGetYScale, 1},
    {"tile_get_blend", F_TileGetBlend, 1},
    {"tile_get_alpha", F_TileGetAlpha, 1},
    {"tile_get_background", F_TileGetBackground, 1},
    {"tile_set_position", F_TileSetPosition, 3},
    {"tile_set_visible", F_TileSetVisible, 2},
    {"tile_set_background", F_TileSetBackground, 2},
    {"tile_set_region", F_TileSetRegion, 5},
    {"tile_set_depth", F_TileSetDepth, 2},
    {"tile_set_scale", F_TileSetScale, 3},
    {"tile_set_blend", F_TileSetBlend, 2},
    {"tile_set_alpha", F_TileSetAlpha, 2},
    {"tile_layer_hide", F_TileLayerHide, 1},
    {"tile_layer_show", F_TileLayerShow, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1},
    {"tile_layer_shift", F_TileLayerShift, 3},
    {"tile_layer_find", F_TileLayerFind, 3},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    {"tile_layer_depth", F_TileLayerDepth, 2},
    {"surface_create", F_SurfaceCreate, 2},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
};

}  // namespace

// The span views the static table, so it stays valid for as long as the program runs.
std::span<const MathFamilyEntry> TileSurfaceFunctions() { return kTileSurfaceFunctions; }
