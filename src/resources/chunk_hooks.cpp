// The hooks through which the passes reach the modules that read chunks:
// each keeps its chunk (the fonts' excepted) and calls its module's reader
// (see chunk_hooks.h).
#include "resources/chunk_hooks.h"

#include "audio/sound_services.h"
#include "graphics/gr_core.h"
#include "graphics/texture_page.h"
#include "resources/background.h"
#include "resources/code_link.h"
#include "resources/font.h"
#include "resources/object.h"
#include "resources/options.h"
#include "resources/path.h"
#include "resources/prepare.h"
#include "resources/script.h"
#include "resources/sprite_table.h"
#include "resources/timeline.h"
#include "resources/trigger.h"
#include "services/platform_services.h"
#include "world/room_table.h"

namespace {

// One kept chunk per id; a game file uses about twenty ids.
constexpr int kMaxKeptChunks = 32;
// Image lengths remembered without a graphics device (the first images only).
constexpr int kMaxHeadlessTextures = 64;

WadChunk g_kept[kMaxKeptChunks];
int g_keptCount = 0;
BuiltinRegistrar g_registrar = nullptr;
int g_nextTextureId = 0;
uint32_t g_imageLengths[kMaxHeadlessTextures];

bool Keep(const WadChunk& chunk) {
    for (int i = 0; i < g_keptCount; ++i) {
        if (g_kept[i].id == chunk.id) {
            g_kept[i] = chunk;
            return true;
        }
    }
    if (g_keptCount < kMaxKeptChunks) g_kept[g_keptCount++] = chunk;
    return true;
}

}  // namespace

const WadChunk* Wad_KeptChunk(uint32_t id) {
    for (int i = 0; i < g_keptCount; ++i)
        if (g_kept[i].id == id) return &g_kept[i];
    return nullptr;
}

void Wad_ForgetKeptChunks() {
    g_keptCount = 0;
    g_nextTextureId = 0;
}

// ---- Pass 1 --------------------------------------------------------------------

void Wad_SetBuiltinRegistrar(BuiltinRegistrar registrar) { g_registrar = registrar; }

void ChunkHook_RegisterBuiltins() {
    if (g_registrar != nullptr) g_registrar();
}

bool ChunkHook_Code(const WadChunk& chunk) { return Keep(chunk) && Code_Load(chunk); }
bool ChunkHook_Variables(const WadChunk& chunk) { return Keep(chunk) && VARI_Load(chunk); }

// ---- Pass 2: Init steps ----------------------------------------------------------

void ModuleHook_EmptySounds() { Sound_Free(); }
void ModuleHook_EmptySprites() { Sprite_DeleteAll(); }
void ModuleHook_EmptyBackgrounds() { Background_Free(); }
void ModuleHook_EmptyPaths() { Path_Free(); }
void ModuleHook_EmptyScripts() { Script_Init(); }
void ModuleHook_EmptyFonts() { Font_Free(); }
void ModuleHook_EmptyTimelines() { TimeLine_Init(); }
void ModuleHook_EmptyObjects() { Object_Hash_Create(); }
void ModuleHook_EmptyRooms() { Room_Init(); }
void ModuleHook_BuildLoadingScreen() { g_LoadingBar.Init(); }

// ---- Pass 2: readers ---------------------------------------------------------------

bool ChunkHook_Extensions(const WadChunk& chunk) {
    return Keep(chunk) && Extension_Load(Wad_At(chunk.offset, chunk.size), chunk.size, Wad_Block());
}
bool ChunkHook_Sounds(const WadChunk& chunk) {
    return Keep(chunk) && (Game_Options().newAudio ? Audio_Load(chunk) : Sound_Init(chunk));
}
bool ChunkHook_AudioData(const WadChunk& chunk) {
    return Keep(chunk) && (Game_Options().newAudio ? Audio_WAVs(chunk) : Wave_Init(chunk));
}
bool ChunkHook_Sprites(const WadChunk& chunk) { return Keep(chunk) && Sprite_Load(chunk); }
bool ChunkHook_Backgrounds(const WadChunk& chunk) { return Keep(chunk) && Background_Load(chunk); }
bool ChunkHook_Paths(const WadChunk& chunk) { return Keep(chunk) && Path_Load(chunk); }
bool ChunkHook_Scripts(const WadChunk& chunk) { return Keep(chunk) && Script_Load(chunk); }
bool ChunkHook_Fonts(const WadChunk& chunk) { return Font_Load(chunk); }
bool ChunkHook_Timelines(const WadChunk& chunk) { return Keep(chunk) && TimeLine_Load(chunk); }
bool ChunkHook_Triggers(const WadChunk& chunk) { return Keep(chunk) && Trigger_Load(chunk); }
bool ChunkHook_Objects(const WadChunk& chunk) { return Keep(chunk) && Object_Load(chunk); }
bool ChunkHook_Rooms(const WadChunk& chunk) { return Keep(chunk) && Room_Load(chunk); }
bool ChunkHook_CodeStrings(const WadChunk& chunk) { return Keep(chunk) && Code_RelocateChunk(chunk); }
bool ChunkHook_Functions(const WadChunk& chunk) { return Keep(chunk) && FUNC_Load(chunk); }
bool ChunkHook_TexturePages(const WadChunk& chunk) { return Keep(chunk); }

// With a graphics device every image becomes a texture.  Without one (the
// loader read headless, as its own tests do) there can be no textures: each
// image is numbered in order and its length remembered, so that the file's
// structure is still checked whole.
int ChunkHook_CreateTexture(const uint8_t* image, uint32_t length, bool flag) {
    if (GR_Device_Ready()) return TexturePage_CreateTexture(image, length, flag);
    if (g_nextTextureId < kMaxHeadlessTextures) g_imageLengths[g_nextTextureId] = length;
    return g_nextTextureId++;
}

void ChunkHook_BeginTextures(const uint8_t* const* images, const uint32_t* lengths, uint32_t count) {
    if (GR_Device_Ready()) TexturePage_BeginBatch(images, lengths, count);
}

void ChunkHook_EndTextures() { TexturePage_EndBatch(); }

void ChunkHook_DecodeTexturesAhead(const uint8_t* const* images, const uint32_t* lengths, uint32_t count) {
    TexturePage_BeginBatch(images, lengths, count);
}

uint32_t ChunkHook_HeadlessImageLength(int textureId) {
    bool known = textureId >= 0 && textureId < g_nextTextureId && textureId < kMaxHeadlessTextures;
    return known ? g_imageLengths[textureId] : 0;
}
