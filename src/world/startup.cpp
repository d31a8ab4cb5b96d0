#include "world/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/sound_services.h"
#include "builtins/function_buffer.h"
#include "builtins/general_families.h"
#include "builtins/media_families.h"
#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/crc32.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"
#include "graphics/graphics.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/message_pump.h"
#include "platform/process_info.h"
#include "platform/sdl_video.h"
#include "platform/window.h"
#include "resources/background.h"
#include "resources/code_link.h"
#include "resources/chunk_hooks.h"
#include "resources/debug_info.h"
#include "resources/event_table.h"
#include "resources/game_file.h"
#include "resources/font.h"
#include "resources/game_header.h"
#include "resources/object.h"
#include "resources/options.h"
#include "resources/path.h"
#include "resources/prepare.h"
#include "resources/room_order.h"
#include "resources/script.h"
#include "resources/sprite_table.h"
#include "resources/timeline.h"
#include "resources/trigger.h"
#include "script/buffer.h"
#include "script/builtin_vars.h"
#include "script/constants.h"
#include "script/error_report.h"
#include "script/fold.h"
#include "script/function_table.h"
#include "script/variable_list.h"
#include "script/variables.h"
#include "script/vm_debug.h"
#include "script/vm_exec.h"
#include "services/platform_services.h"
#include "world/command_line.h"
#include "world/crash_dump.h"
#include "world/event.h"
#include "world/game_room.h"
#include "world/highscore.h"
#include "world/virtual_buttons.h"
#include "world/input_state.h"
#include "world/main_loop.h"
#include "world/physics_assert.h"
#include "world/main_window.h"
#include "world/motion_planning.h"
#include "world/physics_world.h"
#include "world/viewports.h"

namespace {

// The C runtime's generator is seeded with this at every game start.
constexpr unsigned kGameStartSeed = 2101988;
// First frames drawn (cleared to black) before the game loads.
constexpr int kStartupFrames = 5;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// What the open-file dialog offers when the player picks the game file.
constexpr char kGameFileFilter[] = "All Files (*.*)|*.*";
// A window size for headers that carry none (before header version 8).
constexpr int kDefaultWindowWidth = 640;
constexpr int kDefaultWindowHeight = 480;
constexpr size_t kModulePathSize = 1024;

bool g_startupSucceeded = false;
bool g_windowMade = false;
char g_modulePath[kModulePathSize];
bool g_modulePathRead = false;

// The score, load and error forms of start-up.  Nothing draws them here;
// the load form keeps the loading-progress state.
struct LoadForm {
    int32_t percentage;
};
LoadForm* g_loadForm = nullptr;
uint8_t* g_scoreForm = nullptr;

void FailStartup(const char* message) {
    dbg_csol.Output("%s\n", message);
    MessageBox_Show("Quillmark", message, MessageBoxButtons::Ok, MessageBoxAnswer::Ok, MessageBoxIcon::Error);
}

// The hooks through which the error reporter reaches the main loop.
// The fatal end is noted here, not only when the main loop acts on the code:
// a quit message posted with it can end the run first (a fatal error while a
// room starts), and the exit code must still say the run failed.
void SetRoomChangeFromError(int32_t code) {
    g_RoomChangeCode = code;
    if (code == kRoomChangeFatalError) g_RunEndedByFatalError = true;
}
void InstallErrorHooks() {
    static const ErrorReportHooks hooks = {Object_Name, TimeLine_GetName, Event_GetFullName, Debug_Update, IO_Clear,
                                           SetRoomChangeFromError, PostQuit};
    Error_SetHooks(&hooks);
}

bool StartVideo() {
    char error[512];
    if (SdlVideo_Init(error, sizeof error)) return true;
    fprintf(stderr, "quillmark: %s\n", error);
    dbg_csol.Output("%s\n", error);
    return false;
}

// "Debug" and "Trace" in the options file act as "-debug" and "-trace".
void ApplyIniSettings() {
    const RunnerIniSettings& ini = Runner_IniSettings();
    if (ini.debugGiven && ini.debug) {
        g_RunSettings.debugMode = true;
        g_RunSettings.debugLevel = kDebugOptionLevel;
    }
    if (ini.traceGiven && ini.trace) {
        g_RunSettings.trace = true;
        VM_SetTrace(true);
    }
}

// Reads what lies beside the game data file (the options file, the debug
// information), reads the game file whole and runs pass 1 over it.
// The reason also goes to standard error: the console's lines are easily
// lost among the loader's log when the game never starts.
bool FailGameFile() {
    dbg_csol.Output("Failed to load the game\n");
    if (Wad_LastError()[0] != '\0') fprintf(stderr, "quillmark: %s\n", Wad_LastError());
    return false;
}

// With neither "data.win" beside the program nor "-game", the player picks
// the game file in the desktop's open-file dialog.  False when the dialog is
// cancelled or cannot be shown.
bool Runner_ChooseGameFile() {
    std::string chosen;
    if (FileDialog_Run(FileDialogMode::Open, kGameFileFilter, "", "", "", &chosen) != FileDialogResult::Chosen) {
        return false;
    }
    // An empty "-game" name gives way to the chosen one.
    if (g_RunSettings.gameFilePath != nullptr) MEM_FREE(g_RunSettings.gameFilePath);
    g_RunSettings.gameFilePath = nullptr;
    RunSettings_SetGameFile(chosen.c_str());
    // The working directory follows the game file, which the modules'
    // start did not know yet.
    Variable_FreeWorkingDirectory();
    Variable_InitWorkingDirectory(g_RunSettings.gameFilePath);
    return true;
}

bool LoadGameFile() {
    const char* path = g_RunSettings.gameFilePath;
    if ((path == nullptr || path[0] == '\0') && !Runner_ChooseGameFile()) {
        FailStartup("No game data file: put \"data.win\" beside the program or give -game FILE.");
        return false;
    }
    path = g_RunSettings.gameFilePath;
    LoadSave_SetGameFile(path);
    dbg_csol.Output("RunnerLoadGame() - %s\n", path);
    LoadSave_SetWorkingDirectory(GetProgramDirectory());
    if (Runner_LoadOptionsIni(path)) {
        Sound_Nop(Runner_OptionsIni());
        ApplyIniSettings();
    }
    // "-debug" or "Debug" in the options file: physics calls the engine
    // refuses are reported.
    if (g_RunSettings.debugMode) Physics_InstallAssertHook();
    Debug_ReadBeside(path);
    if (!Wad_ReadGameFile(path)) return FailGameFile();
    dbg_csol.Output("Get Resolution\n");
    Wad_SetBuiltinRegistrar(InitQSLFunctions);
    if (!Code_LoadFromWad(Wad_Block(), Wad_Length())) return FailGameFile();
    // The texture images decode while the window and the device are made.
    Wad_DecodeTexturesAhead();
    LoadSave_SetGameName(Game_SaveFolderName());
    UnhandledExceptionFilter_Install(GetSaveDirectory());
    return true;
}

bool CreateMainWindow() {
    dbg_csol.Output("Create Window\n");
    const GameHeaderInfo& header = Game_Header();
    int width = header.windowWidth > 0 ? header.windowWidth : kDefaultWindowWidth;
    int height = header.windowHeight > 0 ? header.windowHeight : kDefaultWindowHeight;
    g_windowMade = Window_Create(width, height) != nullptr;
    if (!g_windowMade) FailStartup("The main window could not be created.");
    return g_windowMade;
}

// The display must show 16 or 32 bits a pixel; otherwise the player is
// asked whether to switch to 16 bits.
bool CheckColourDepth() {
    int depth = Display_GetColourDepth();
    if (depth == 16 || depth == 32) return true;
    MessageBoxAnswer answer =
        MessageBox_Show("Quillmark", "This application requires 16-bit or 32-bit color mode.\n Should I switch to a valid color mode?",
                        MessageBoxButtons::YesNo, MessageBoxAnswer::No, MessageBoxIcon::Warning);
    return answer == MessageBoxAnswer::Yes && Display_SetAll(0, 0, 0, 16);
}

// Starts the graphics device on the main window and builds the textures of
// what pass 1 loaded.  The display mode of the options is not applied here:
// pass 2 has not read the options yet.
bool InitGraphicsForStartup() {
    dbg_csol.Output("Init Graphics\n");
    if (!CheckColourDepth()) return false;
    const GameHeaderInfo& header = Game_Header();
    dbg_csol.Output("GR_D3D_Init()\n");
    if (!GR_D3D_Init(Window_GetSDLWindow(), GR_Get_Port_Width(), GR_Get_Port_Height(),
                     static_cast<int>(header.windowFlags))) {
        return false;
    }
    dbg_csol.Output("Background_InitTextures()\n");
    Background_InitTextures();
    dbg_csol.Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    // The fonts' textures are built here once the font table builds its own.
    return true;
}

void DrawStartupFrames() {
    for (int i = 0; i < kStartupFrames; ++i) {
        GR_D3D_Start_Frame();
        GR_Draw_Clear(kOpaqueBlack);
        GR_D3D_Finish_Frame(true);
        ProcessMessages();
    }
}

void CreateForms() {
    dbg_csol.Output("Create Score Form\n");
    g_scoreForm = static_cast<uint8_t*>(MEM_ALLOC(1));
    dbg_csol.Output("Create Load Form\n");
    g_loadForm = static_cast<LoadForm*>(MEM_ALLOC(sizeof(LoadForm)));
    dbg_csol.Output("Create Error Form\n");
    ErrorForm_Init();
}

void FreeForms() {
    if (g_scoreForm != nullptr) MEM_FREE(g_scoreForm);
    g_scoreForm = nullptr;
    if (g_loadForm != nullptr && g_windowMade) MEM_FREE(g_loadForm);
    g_loadForm = nullptr;
}

// The header's window flag restricts the platform as "-steam" does; it must
// be known before the built-ins are entered.
void ApplyHeaderSettings() {
    if (Game_Header().restrictedPlatform) g_RunSettings.restrictedPlatform = true;
}

}  // namespace

bool StartUp_Succeeded() { return g_startupSucceeded; }

void ProcessMessages() {
    if (!Platform_ProcessMessages()) g_RunFlag = false;
}

void PostQuit() { Platform_PostQuit(); }

const char* GetModuleFileNameUTF8() {
    if (!g_modulePathRead) g_modulePathRead = Process_GetExecutablePath(g_modulePath, sizeof g_modulePath);
    return g_modulePath;
}

void InitBuiltinFamilies() {
    struct Family {
        const char* marker;
        void (*registration)();
    };
    static const Family kFamilies[] = {
        {"Game..", InitGameFunctions},         {"Math..", InitMathFunctions},
        {"Graphic..", InitGraphicFunctions},   {"Action..", InitActionFunctions},
        {"File..", InitFileFunctions},         {"Resource..", InitResourceFunctions},
        {"Interaction..", InitInteractionFunctions}, {"3D..", Init3DFunctions},
        {"Particle..", InitParticleFunctions}, {"Misc..", InitMiscFunctions},
        {"DS..", InitDSFunctions},             {"Sound..", InitSoundFunctions},
        {"DPlay..", InitDPlayFunctions},       {"Physics..", InitPhysicsFunctions},
        {"Buffers..", InitBufferFunctions},    {"Kibo..", InitKiboFunctions},
    };
    for (const Family& family : kFamilies) {
        dbg_csol.Output("%s", family.marker);
        family.registration();
    }
}

void InitQSLFunctions() {
    ApplyHeaderSettings();
    dbg_csol.Output("HighScore..");
    Highscore_Load();
    InitBuiltinFamilies();
    dbg_csol.Output("Fini\n");
}

bool InitModules() {
    g_QuitReceived = false;
    // The table of images stored in the program joins here with the platform's bitmaps.
    if (!StartVideo()) return false;
    InstallErrorHooks();
    CRC32_InitTable();
    TempFolder_Create();
    LoadSave_Init();
    GR_Init_Circle_Precision();
    Code_Constant_Init(g_RunSettings.restrictedPlatform);
    GR_Views_Clear_All();
    Particle_ClearAll();
    Run_InitCaptionStrings();
    Sound_InitModule();
    Variable_BuiltIn_Init();
    Variable_InitWorkingDirectory(g_RunSettings.gameFilePath);
    Path_Init();
    Highscore_Clear();
    ProcessMessages();
    return true;
}

void StartUp() {
    g_startupSucceeded = false;
    if (!LoadGameFile()) return;
    if (!CreateMainWindow()) return;
    if (!InitGraphicsForStartup()) return;
    IO_Init();
    IO_LoadVirtualButtons(Runner_OptionsIni());
    ProcessMessages();
    DrawStartupFrames();
    GR_D3D_Start_Frame();
    Particle_InitShapes();
    CreateForms();
    g_startupSucceeded = GameStart();
}

bool GameStart() {
    srand(kGameStartSeed);
    if (!LoadGameData()) {
        dbg_csol.Output("Failed to load the game\n");
        return false;
    }
    // The overlay's panel names the game (its version comes with the
    // options' constants) and marks a file whose objects carry the sprite
    // word's marker.
    if (Game_Header().present) {
        GR_Overlay_Set_Game_Name(Game_Header().displayName, Game_VersionMajor(), Game_VersionMinor());
    }
    GR_Overlay_Set_Marker_Sprite(Object_SpriteMarkerSeen() ? 1 : 0);
    // The error and unset-variable options come with the options chunk, which
    // the second pass has just read.
    Error_SetOptions(Game_Options().displayErrors, Game_Options().abortOnError);
    Variable_SetUnsetIsError(Game_Options().unsetVariableError);
    Variable_Init();
    Code_DeclareLinkedGlobals();  // a precompiled game's globalvar declarations
    dbg_csol.Output("PrepareGame()\n");
    if (!PrepareGame()) return false;
    // The options are read now: starting in full screen takes effect with
    // the first frame's display reset.
    if (Game_Options().fullScreen) GR_Window_Set_Fullscreen(true);
    dbg_csol.Output("Run_Start\n");
    return RunStart();
}

void Shutdown() {
    PlatformServices_Shutdown();
    Highscore_Save();
    Code_Constant_Free();
    Variable_FreeWorkingDirectory();
    Function_Free();
    Code_Argument_Free();
    Code_Variable_Free();
    MotionGrid_FreeAll();
    GameRoom_FreeAll();
    CPhysicsFixture_FreeAll();
    CPhysicsJoint_FreeAll();
    Object_Free_Event_Lists();
    Object_FreeAll();
    Particle_Free();
    Sprite_Free();
    TempFolder_Delete();
    Graphics::FreeScreen();
    Background_Free();
    GR_Surface_Shutdown();
    GR_Transition_Free_Defined();
    GR_Texture_Free_All();
    Script_Free();
    TimeLine_Free();
    Trigger_FreeAll();
    Path_Free();
    Extension_Free();
    Variable_Free();
    Font_Free();
    GR_Text_Free_Default_Font();
    Library_FreeCode();
    File_CloseBinaryFiles();
    Buffer_FreeAll();
    VM_ClearBreakpoints();
    Debug_Free();
    Runner_FreeOptionsIni();
    Wad_Free();
    Sound_FreeAll();
    Graphics::Shutdown();
    FreeForms();
    Window_Destroy();
    Run_FreeStrings();
    RunSettings_Free();
    LoadSave_Free();
    SdlVideo_Quit();
}
