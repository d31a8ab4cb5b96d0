// The "Kibo.." family: services that the product offers on its other
// platforms (virtual keys, achievements and leaderboards, advertising,
// social networks, analytics, in-app purchases, device sensors, live tiles)
// so that a game written for one of them compiles and runs here.  A few do
// real work on this system (virtual keys, web addresses, the timer, the
// configuration and language, display metrics and the GUI size, base64,
// MD5 and SHA-1, the network state, the pause event); the rest check their
// arguments and answer the fixed value of a platform without the service.
// Also the operating-system, device and browser constants and the six
// read-only variables os_type, os_device, os_version, os_browser,
// browser_width and browser_height.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "builtins/function_input.h"
#include "builtins/function_math.h"
#include "foundation/base64.h"
#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/digest.h"
#include "foundation/ds_list.h"
#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "foundation/memory_manager.h"
#include "foundation/timer.h"
#include "foundation/utf8.h"
#include "graphics/graphics.h"
#include "graphics/graphics_device.h"
#include "graphics/surface.h"
#include "platform/desktop.h"
#include "platform/os_info.h"
#include "platform/program_launcher.h"
#include "resources/game_header.h"
#include "script/constants.h"
#include "script/error_report.h"
#include "script/function_table.h"
#include "script/variables.h"
#include "services/achievement_queue.h"
#include "services/platform_services.h"
#include "services/platform_state.h"
#include "world/input_state.h"
#include "world/viewports.h"
#include "world/virtual_buttons.h"

namespace {

// Every handler in this file has the built-in signature (result, self, other, argc, args); the
// [[maybe_unused]] markers let a handler ignore any of these parameters without compiler warnings.
#define KIBO_HANDLER(name)                                                                             \
    void name([[maybe_unused]] ScriptValue* result, [[maybe_unused]] CInstance* self,                  \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int32_t argc,                        \
              [[maybe_unused]] ScriptValue* args)

// What this platform answers for the services it does not have.
constexpr int32_t kPlatformOS = 6;       // os_linux
// Both Kibo_GetDevice and the os_device variable answer this value.
constexpr int32_t kPlatformDevice = -1;  // device_ios_unknown: not a handheld
constexpr int32_t kBrowserNone = -1;     // browser_not_a_browser
// facebook_status answers this text when it is called with no arguments.
constexpr const char* kFacebookStatus = "IDLE";
// url_get_domain answers this text whatever its argument is.
constexpr const char* kLocalDomain = "localhost";
// This text is both the answer of iap_store_status and the "status" entry that iap_status writes
// into the status map.
constexpr const char* kIAPNotAvailable = "Not Available";
constexpr const char* kIAPUnavailable = "Unavailable";
// iap_activate creates this many maps between the status map and the purchased-files map, and
// keeps none of their indices.
constexpr int32_t kIAPProductMaps = 16;
// Device indices 0 to 4 are accepted by the device mouse built-ins; any other index leaves the
// result as the caller gave it.
constexpr int32_t kMouseDevices = 5;
// achievement_is_online reads this bit of the online flags.
constexpr int32_t kOnlineBit = 2;

const char* const kIllegalCount = "Illegal argument count";
const char* const kIllegalType = "Illegal argument type";
const char* const kIllegalArgument = "Illegal argument";
const char* const kIllegalKey = "Illegal virtual key handle";
// Only draw_enable_alphablend reports this text, when its argument is a string.
const char* const kIllegalFlag = "Illegal argument type: true/false expected";
// The console messages end in a newline because each one is written whole through "%s".
const char* const kWin8 = "Windows8 functionality not supported on this platform\n";
const char* const kWinPhone = "Windows Phone functionality not supported on this platform\n";

// The count, type, flag and handle errors all pass through here, so they are reported the same
// way.
void Fail(const char* text) { Error_Show_Action(text, false); }

bool IsString(const ScriptValue& value) { return value.kind == VALUE_STRING; }
bool IsReal(const ScriptValue& value) { return value.kind == VALUE_REAL; }
// A value that is neither a string nor ruled out beforehand reads as the empty string, so url_open
// given some other kind of value opens nothing.
const char* Text(const ScriptValue& value) { return IsString(value) ? ScriptValue_Text(&value) : ""; }
// Reads argument i as a 32-bit integer through the shared math argument reader.
int32_t Trunc(int32_t argc, const ScriptValue* args, int32_t i) { return MathArg_Trunc32(argc, args, i); }

void SetReal(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }
void SetText(ScriptValue* result, const char* text) { ScriptValue_SetString(result, text); }

// Every argument of the call is a real (true for no arguments).
bool AllReals(int32_t argc, const ScriptValue* args) {
    // Stops at the first argument that is not a real; AllStrings below does the same for strings.
    for (int32_t i = 0; i < argc; ++i) {
        if (!IsReal(args[i])) return false;
    }
    return true;
}
bool AllStrings(int32_t argc, const ScriptValue* args) {
    for (int32_t i = 0; i < argc; ++i) {
        if (!IsString(args[i])) return false;
    }
    return true;
}

// "Illegal argument count" unless the call has `count` arguments.
bool CountIs(int32_t argc, int32_t count) {
    // On a mismatch the error is reported and false is returned. Handlers that set their result
    // before calling this still return that value.
    if (argc == count) return true;
    Fail(kIllegalCount);
    return false;
}

// ---- Virtual keys ----------------------------------------------------------

KIBO_HANDLER(F_VirtualKeyAdd) {
    // The count is checked before the types: exactly five reals, read in the order left, top,
    // width, height, key.
    if (!CountIs(argc, 5)) return;
    if (!AllReals(argc, args)) {
        Fail(kIllegalType);
        return;
    }
    // When no record can be had, the call returns with no error and leaves the result unchanged.
    VirtualButton* button = IO_VirtualButtonAdd();
    if (button == nullptr) return;
    // The record is cleared so a reused record keeps no stale fields, but its own number must
    // survive, because the handle returned below is built from it.
    uint16_t number = button->number;
    *button = VirtualButton{};
    button->number = number;
    button->left = Trunc(argc, args, 0);
    button->top = Trunc(argc, args, 1);
    button->width = Trunc(argc, args, 2);
    button->height = Trunc(argc, args, 3);
    // The right and bottom edges are derived from position and size by IO_VirtualButtonFarEdge and
    // stored next to them.
    button->right = IO_VirtualButtonFarEdge(button->left, button->width);
    button->bottom = IO_VirtualButtonFarEdge(button->top, button->height);
    button->key = Trunc(argc, args, 4);
    // The flags hold only the active bit, so a new key starts hidden until virtual_key_show is
    // called.
    button->flags = kVirtualButtonActive;
    // The handle is the record number plus one: record 3 gives handle 4, and ButtonOfHandle maps 4
    // back to IO_VirtualButton(3). Handle 0 is therefore never valid.
    SetReal(result, static_cast<double>(number) + 1);
}

// The key in use that a handle (index + 1) names, or null with the
// script's error.
VirtualButton* ButtonOfHandle(int32_t argc, const ScriptValue* args) {
    if (!CountIs(argc, 1)) return nullptr;
    // A string is refused with the generic argument error before any truncation; every other kind
    // of value is truncated to a handle.
    if (IsString(args[0])) {
        Fail(kIllegalArgument);
        return nullptr;
    }
    int32_t handle = Trunc(argc, args, 0);
    // A handle of zero or below never reaches the lookup.
    VirtualButton* button = handle >= 1 ? IO_VirtualButton(handle - 1) : nullptr;
    // A record that exists but is no longer active counts as unknown, so reusing a handle after
    // virtual_key_delete reports "Illegal virtual key handle".
    if (button != nullptr && (button->flags & kVirtualButtonActive) == 0) button = nullptr;
    if (button == nullptr) Fail(kIllegalKey);
    return button;
}

// Every handle deletes its key, the first included.
KIBO_HANDLER(F_VirtualKeyDelete) {
    // The key is deleted by its record number, which is the handle minus one.
    if (VirtualButton* button = ButtonOfHandle(argc, args)) IO_VirtualButtonDelete(button->number);
}

// Only a key in use is shown: a visible flag on a free record would keep it
// from ever being handed out again.
KIBO_HANDLER(F_VirtualKeyShow) {
    if (VirtualButton* button = ButtonOfHandle(argc, args)) button->flags |= kVirtualButtonVisible;
}
KIBO_HANDLER(F_VirtualKeyHide) {
    // The ~ operator yields an int, so the mask is narrowed back to 16 bits before it clears the
    // visible bit.
    if (VirtualButton* button = ButtonOfHandle(argc, args))
        button->flags &= static_cast<uint16_t>(~kVirtualButtonVisible);
}

// ---- Achievements and leaderboards --------------------------------------------

// Fixed-count built-ins whose service this platform lacks: the count is
// checked, the answer is 0.
template <int32_t N>
KIBO_HANDLER(F_CountedNothing) {
    // The handler never sets the result; a wrong count only reports the error.
    CountIs(argc, N);
}

// Answers 1 or 0 from Achievements_IsAvailable.
KIBO_HANDLER(F_AchievementAvailable) { SetReal(result, Achievements_IsAvailable() ? 1 : 0); }
// Accepts any arguments and leaves the result as the caller gave it.
KIBO_HANDLER(F_Nothing) {}

// (name, value): a wrong type in either argument is refused.  The posts go
// to the platform's own service, which this system does not have.
KIBO_HANDLER(F_AchievementPost) {
    if (!CountIs(argc, 2)) return;
    // The types are checked only after the count passes; when both arguments are wrong, a single
    // type error is shown.
    if (!IsString(args[0]) || !IsReal(args[1])) Fail(kIllegalType);
}

KIBO_HANDLER(F_AchievementMapLeaderboard) {
    // The rows register this with kAny, so the range check (two or three arguments) is done here
    // and only reports; nothing else happens.
    if (argc != 2 && argc != 3) Fail(kIllegalCount);
}

// Only the count is checked; the result is never set.
KIBO_HANDLER(F_AchievementIsOnline) { CountIs(argc, 0); }

KIBO_HANDLER(F_AcceptChallenge) {
    // The empty string is set before the count check, so the caller gets a string even when the
    // count is wrong.
    SetText(result, "");
    CountIs(argc, 0);
}

// ---- Web addresses and store ---------------------------------------------------

// Only web addresses are opened, by the desktop's opener; the address is one
// argument of it, never a command.
void OpenURL(const char* address) {
    if (std::strncmp(address, "http://", 7) != 0 && std::strncmp(address, "https:/", 7) != 0) return;
    // The address travels as its own element of the argument list, never through a shell. Only a
    // positive process id is passed on to Launcher_Release.
    int pid = Launcher_Spawn({"xdg-open", address}, nullptr);
    if (pid > 0) Launcher_Release(pid);
}

KIBO_HANDLER(F_UrlOpen) {
    if (!CountIs(argc, 1)) return;
    // Reals are refused. Any other non-string value becomes "" through Text and then fails the
    // prefix test in OpenURL.
    if (IsReal(args[0])) {
        Fail(kIllegalType);
        return;
    }
    OpenURL(Text(args[0]));
}

KIBO_HANDLER(F_UrlOpenMore) {
    // At least one argument is required. The rows register this with two and three arguments, and
    // everything after the address is ignored.
    if (argc < 1) {
        Fail(kIllegalCount);
        return;
    }
    if (IsReal(args[0])) {
        Fail(kIllegalType);
        return;
    }
    OpenURL(Text(args[0]));
}

// The argument is never read.
KIBO_HANDLER(F_UrlGetDomain) { SetText(result, kLocalDomain); }

template <int32_t N>
KIBO_HANDLER(F_CheckedStrings) {
    // The count is checked first; the type check runs only when the count is right.
    // shop_leave_rating uses this with four strings.
    if (!CountIs(argc, N)) return;
    if (!AllStrings(argc, args)) Fail(kIllegalType);
}

template <int32_t N>
KIBO_HANDLER(F_CheckedReals) {
    // Like F_CheckedStrings, but for reals: ads_enable and ads_move use three, Kibo_EnableAds
    // five.
    if (!CountIs(argc, N)) return;
    if (!AllReals(argc, args)) Fail(kIllegalType);
}

// ---- Device, system and display -------------------------------------------------

KIBO_HANDLER(F_GetTimer) {
    // The timer value is converted to double only when no arguments were given; otherwise the
    // result stays as the caller gave it.
    if (CountIs(argc, 0)) SetReal(result, static_cast<double>(Timing_Time()));
}
template <int32_t Value>
KIBO_HANDLER(F_CountedValue) {
    // One handler per fixed answer: the platform, the device and 0 for the tilt and CPU built-ins.
    // The value is set only when the count is zero.
    if (CountIs(argc, 0)) SetReal(result, Value);
}
KIBO_HANDLER(F_MinusOne) {
    // -1 is set before the count check, so it is the answer even when the count is wrong.
    SetReal(result, -1);
    CountIs(argc, 0);
}
// Always 0, with no count check.
KIBO_HANDLER(F_KeypadOpen) { SetReal(result, 0); }

template <bool X>
KIBO_HANDLER(F_MouseRaw) {
    // The device index is truncated here (2.7 reads as device 2), while F_DeviceMouse reads its
    // index with MathArg_Nearest.
    int32_t device = Trunc(argc, args, 0);
    // An index out of range returns with no error and leaves the result unchanged.
    if (device < 0 || device >= kMouseDevices) return;
    SetReal(result, X ? IO_DeviceMouseX(device) : IO_DeviceMouseY(device));
}

KIBO_HANDLER(F_GetConfig) {
    // The empty string is set first, so a wrong count still answers a string.
    SetText(result, "");
    // The configuration name comes from the loaded game header.
    if (CountIs(argc, 0)) SetText(result, Game_Header().configName);
}

// The temporary string lives until the end of the full expression, which covers the SetText call
// that reads its c_str.
KIBO_HANDLER(F_GetLanguage) { SetText(result, Platform_GetLanguage().c_str()); }

KIBO_HANDLER(F_DisplayDpiX) { SetReal(result, Platform_GetDpiX()); }
KIBO_HANDLER(F_DisplayDpiY) { SetReal(result, Platform_GetDpiY()); }

// No count or type check: both arguments are read by truncation and handed to GUI_SetSize.
KIBO_HANDLER(F_DisplaySetGuiSize) { GUI_SetSize(Trunc(argc, args, 0), Trunc(argc, args, 1)); }
// A negative stored GUI width reads as the display width; the height handler below does the same
// with the display height.
KIBO_HANDLER(F_DisplayGetGuiWidth) { SetReal(result, GUI_Width() < 0 ? Display_GetWidth() : GUI_Width()); }
KIBO_HANDLER(F_DisplayGetGuiHeight) { SetReal(result, GUI_Height() < 0 ? Display_GetHeight() : GUI_Height()); }

// Answers 1 or 0 from the operating system's network state.
KIBO_HANDLER(F_NetworkConnected) { SetReal(result, OS_IsNetworkConnected() ? 1 : 0); }

// Handed to the platform only as one real; nothing here takes it.
KIBO_HANDLER(F_OneFlag) {}

KIBO_HANDLER(F_IsPaused) {
    // Answers 1 or 0 only when no arguments were given.
    if (CountIs(argc, 0)) SetReal(result, OS_IsPaused() ? 1 : 0);
}

template <MouseButtonState State>
KIBO_HANDLER(F_DeviceMouseButton) {
    // The template parameter chooses held, pressed or released. Both arguments, the device and
    // then the button, are read with MathArg_Nearest.
    SetReal(result, Input_MouseButtonTest(State, MathArg_Nearest(argc, args, 0), MathArg_Nearest(argc, args, 1)) ? 1 : 0);
}
template <bool X>
KIBO_HANDLER(F_DeviceMouse) {
    // The coordinates come from the views' mouse position for that device, not from the raw
    // position used by F_MouseRaw.
    int32_t device = MathArg_Nearest(argc, args, 0);
    if (device < 0 || device >= kMouseDevices) return;
    SetReal(result, X ? GR_Views_Mouse_Get_X(device) : GR_Views_Mouse_Get_Y(device));
}

// ---- Drawing -------------------------------------------------------------------

KIBO_HANDLER(F_EnableAlphaBlend) {
    // Exactly one argument is required. A string is refused with the true/false message, and any
    // other value is truncated to the state value.
    if (!CountIs(argc, 1)) return;
    if (IsString(args[0])) {
        Fail(kIllegalFlag);
        return;
    }
    // Pending drawing is flushed before the render state changes, so that geometry already batched
    // is drawn with the blend state it was queued under.
    Graphics::Flush();
    Graphics::SetRenderState(Graphics::kStateAlphaBlend, static_cast<uint32_t>(Trunc(argc, args, 0)));
}

KIBO_HANDLER(F_TextureFlush) {
    // Pending drawing is flushed before the textures, in the same order as in F_EnableAlphaBlend.
    Graphics::Flush();
    GR_Texture_Flush();
}

// ---- Digests and encodings ---------------------------------------------------------

// The single string argument, or null (the result stays the empty string).
const char* OnlyText(ScriptValue* result, int32_t argc, const ScriptValue* args) {
    // The result is set to "" before the check, so each digest and base64 handler answers the
    // empty string when it is not given exactly one string.
    SetText(result, "");
    if (argc != 1 || !IsString(args[0])) return nullptr;
    return Text(args[0]);
}

// Each byte becomes two lowercase hex digits (byte 0x0a becomes "0a"); the pair buffer holds those
// two digits and the terminator.
std::string Hex(const uint8_t* bytes, size_t count) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

// The context must be initialised, fed and finished in this order; the digest bytes are read from
// the context only after MD5_Finish.
std::string Md5Hex(const void* bytes, size_t length) {
    Md5Context context;
    MD5_Init(&context);
    MD5_Append(&context, bytes, length);
    MD5_Finish(&context);
    return Hex(context.digest, kMd5DigestSize);
}

// Same order as Md5Hex: reset, input, result. Here the digest is copied out of the context with
// SHA1_DigestBytes before it is hex-encoded.
std::string Sha1Hex(const void* bytes, size_t length) {
    Sha1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, bytes, length);
    SHA1_Result(&context);
    uint8_t digest[kSha1DigestSize];
    SHA1_DigestBytes(&context, digest);
    return Hex(digest, kSha1DigestSize);
}

// The text's characters as 16-bit code units, least significant byte first.
std::vector<uint8_t> Utf16Bytes(const char* text) {
    std::vector<uint8_t> bytes;
    while (*text != 0) {
        // UTF8_GetChar advances text past the whole character, so the loop moves one character per
        // pass and stops at the terminator. No terminator bytes are appended: "A" gives the two
        // bytes 41 00.
        uint16_t unit = UTF8_GetChar(&text);
        bytes.push_back(static_cast<uint8_t>(unit));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

using DigestOf = std::string (*)(const void*, size_t);

template <DigestOf Digest>
KIBO_HANDLER(F_DigestUtf8) {
    // The digest covers the string's UTF-8 bytes, without the terminator.
    if (const char* text = OnlyText(result, argc, args)) SetText(result, Digest(text, std::strlen(text)).c_str());
}

template <DigestOf Digest>
KIBO_HANDLER(F_DigestUnicode) {
    if (const char* text = OnlyText(result, argc, args)) {
        // The digest covers two bytes per character, so "A" hashes 41 00 and answers a different
        // digest than the UTF-8 variant.
        std::vector<uint8_t> bytes = Utf16Bytes(text);
        SetText(result, Digest(bytes.data(), bytes.size()).c_str());
    }
}

// A file of the save folder, else of the program folder; "" when neither has it.
template <DigestOf Digest>
KIBO_HANDLER(F_DigestFile) {
    // When the argument is not a single string, the result stays "".
    const char* name = OnlyText(result, argc, args);
    if (name == nullptr) return;
    int32_t size = 0;
    // The save folder is tried first, then the bundled program files; a missing file leaves the
    // result as "".
    uint8_t* block = LoadSave_ReadSaveThenBundleFile(name, &size);
    if (block == nullptr) return;
    // A negative size is clamped to zero, so the answer is then the digest of no bytes.
    SetText(result, Digest(block, static_cast<size_t>(size > 0 ? size : 0)).c_str());
    // The block is freed only after the hex string has been built from it.
    MemoryManager::Free(block);
}

KIBO_HANDLER(F_Base64Encode) {
    const char* text = OnlyText(result, argc, args);
    if (text == nullptr) return;
    size_t length = std::strlen(text);
    // The encoded size counts the terminator, so one is subtracted before comparing with the
    // string limit. A text that would encode past that limit reports the error and leaves the
    // result as "".
    if (Base64EncodedSize(length) - 1 > kMaxStringLength) {
        Error_Show_Action(kStringResultTooLong, false);
        return;
    }
    // The buffer has room for the terminator that is part of the encoded size, and SetText reads
    // it as a C string.
    std::vector<char> encoded(Base64EncodedSize(length));
    Base64Encode(text, length, encoded.data());
    SetText(result, encoded.data());
}

KIBO_HANDLER(F_Base64Decode) {
    const char* text = OnlyText(result, argc, args);
    if (text == nullptr) return;
    // Four characters give at most three bytes; one more for the terminator.
    std::vector<uint8_t> decoded(std::strlen(text) / 4 * 3 + 4, 0);
    // Decoding is limited to one byte less than the buffer, so a byte is always left for the
    // terminator.
    size_t length = Base64Decode(text, decoded.size() - 1, decoded.data());
    // The terminator goes at the decoded length, clamped to the last byte. Because SetText reads a
    // C string, the result also ends at the first zero byte of the decoded data.
    decoded[length < decoded.size() ? length : decoded.size() - 1] = 0;
    SetText(result, reinterpret_cast<const char*>(decoded.data()));
}

// ---- Analytics ------------------------------------------------------------------------

KIBO_HANDLER(F_AnalyticsEvent) { SetText(result, ""); }

KIBO_HANDLER(F_AnalyticsEventExt) {
    SetText(result, "");
    // Without a leading string, the handler returns "" with no error.
    if (argc < 1 || !IsString(args[0])) return;
    // Parameters are checked in pairs from index 1: (1,2), (3,4) and so on. With four arguments
    // the pair (1,2) is checked and argument 3 is never looked at.
    for (int32_t i = 1; i + 1 < argc; i += 2) {
        if (!IsString(args[i]) || !IsReal(args[i + 1])) {
            Error_Show("malformed analytics parameter must be string, number pair", false);
            return;
        }
    }
}

// ---- Social network -----------------------------------------------------------------

KIBO_HANDLER(F_FacebookStatus) {
    SetText(result, "");
    // The status text replaces "" only when no arguments were given.
    if (CountIs(argc, 0)) SetText(result, kFacebookStatus);
}

// ---- Other placeholders -----------------------------------------------------------------

KIBO_HANDLER(F_EmptyText) { SetText(result, ""); }

// Writes the same console line for every call, whatever the arguments, and never sets the result.
KIBO_HANDLER(F_Win8) { dbg_csol.Output("%s", kWin8); }

template <const char* const* Usage, bool StringArgument>
KIBO_HANDLER(F_WinPhoneTile) {
    // The template chooses the usage text and whether a string or a real is expected. A good call
    // prints the generic message, a bad one its usage; neither raises a script error.
    bool good = argc == 1 && (StringArgument ? IsString(args[0]) : IsReal(args[0]));
    dbg_csol.Output("%s", good ? kWinPhone : *Usage);
}

// The addresses of these usage texts are template arguments of F_WinPhoneTile in kRows, so they
// are defined above that table.
const char* const kUsageTitle = "incorrect arguments to winphone_tile_title( title )\n";
const char* const kUsageCount = "incorrect arguments to winphone_tile_count( count )\n";
const char* const kUsageBackTitle = "incorrect arguments to winphone_tile_back_title( title )\n";
const char* const kUsageBackContent = "incorrect arguments to winphone_tile_back_content( content )\n";
const char* const kUsageFrontImage = "incorrect arguments to winphone_tile_front_image( filename )\n";
const char* const kUsageBackImage = "incorrect arguments to winphone_tile_back_image( filename )\n";
const char* const kUsageBackgroundColor = "incorrect arguments to winphone_tile_background_color( color )\n";
const char* const kUsageIconImage = "incorrect arguments to winphone_tile_icon_image( filename )\n";
const char* const kUsageSmallIconImage = "incorrect arguments to winphone_tile_small_icon_image( filename )\n";
const char* const kUsageSmallBackgroundImage =
    "incorrect arguments to winphone_tile_small_background_image( filename )\n";
const char* const kUsageWideContent = "incorrect arguments to winphone_tile_wide_content( content, index )\n";
const char* const kUsageCycleImages =
    "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n";

KIBO_HANDLER(F_WinPhoneWideContent) {
    // Unlike the single-argument tile handlers, this one both prints its usage and raises a script
    // error.
    if (argc != 2) {
        dbg_csol.Output("%s", kUsageWideContent);
        Fail(kIllegalCount);
        return;
    }
    if (!IsString(args[0]) || !IsReal(args[1])) {
        dbg_csol.Output("%s", kUsageWideContent);
        Fail(kIllegalType);
        return;
    }
    dbg_csol.Output("%s", kWinPhone);
}

KIBO_HANDLER(F_WinPhoneCycleImages) {
    // One to nine arguments are accepted, and only the first is checked to be a string. Any
    // failure, including a wrong type, prints the usage and reports a count error.
    if (argc >= 1 && argc <= 9 && IsString(args[0])) {
        dbg_csol.Output("%s", kWinPhone);
        return;
    }
    dbg_csol.Output("%s", kUsageCycleImages);
    Fail(kIllegalCount);
}

// ---- In-app purchases ------------------------------------------------------------------

struct IAPMaps {
    int32_t status = -1;
    int32_t purchasedFiles = -1;
};
// InitKiboFunctions resets this, so the indices start at -1.
IAPMaps g_iap;

// Answers whatever IAP_EventQueue returns.
KIBO_HANDLER(F_IAPEventQueue) { SetReal(result, IAP_EventQueue()); }

KIBO_HANDLER(F_IAPActivate) {
    // Creation order: the status map, one list, kIAPProductMaps product maps, then the
    // purchased-files map. Only the first and last indices are kept, and each call adds a fresh
    // set.
    g_iap.status = DsMaps().Add(new CDS_Map());
    DsLists().Add(new CDS_List());
    for (int32_t i = 0; i < kIAPProductMaps; ++i) DsMaps().Add(new CDS_Map());
    g_iap.purchasedFiles = DsMaps().Add(new CDS_Map());
    // The answer is the purchased-files map index, not the status index.
    SetReal(result, g_iap.purchasedFiles);
}

KIBO_HANDLER(F_IAPStatus) {
    // The status entry is written only when a map is found for the stored index.
    if (CDS_Map* map = DsMaps().Find(g_iap.status)) {
        ScriptValue key = ScriptValue_Zero(), value = ScriptValue_Zero();
        ScriptValue_SetString(&key, "status");
        ScriptValue_SetString(&value, kIAPNotAvailable);
        // The entry is added only when it is missing, so repeated calls neither duplicate nor
        // overwrite it.
        if (!map->Exists(&key)) map->Add(&key, &value);
        ScriptValue_Free(&key);
        ScriptValue_Free(&value);
    }
    // The status index is answered even when no map was found: -1 before iap_activate.
    SetReal(result, g_iap.status);
}
KIBO_HANDLER(F_IAPFilesPurchased) { SetReal(result, g_iap.purchasedFiles); }
KIBO_HANDLER(F_IAPStoreStatus) { SetText(result, kIAPNotAvailable); }
KIBO_HANDLER(F_IAPProductStatus) { SetText(result, kIAPUnavailable); }

// ---- Registration ---------------------------------------------------------------------------

struct Row {
    const char* name;
    BuiltinHandler handler;
    int32_t count;
};

// Rows that use kAny leave the count check to their handler, as in F_AchievementMapLeaderboard and
// F_AnalyticsEventExt.
constexpr int32_t kAny = kAnyArgumentCount;

// Many names share one handler, and each service usually appears both under a Kibo_ name and under
// a plain name. The rows are registered in this order by InitKiboFunctions.
const Row kRows[] = {
    // Virtual keys
    {"Kibo_AddVirtualKey", F_VirtualKeyAdd, 5},
    {"virtual_key_add", F_VirtualKeyAdd, 5},
    {"Kibo_DeleteVirtualKey", F_VirtualKeyDelete, 1},
    {"virtual_key_delete", F_VirtualKeyDelete, 1},
    {"Kibo_ShowVirtualKey", F_VirtualKeyShow, 1},
    {"virtual_key_show", F_VirtualKeyShow, 1},
    {"Kibo_HideVirtualKey", F_VirtualKeyHide, 1},
    {"virtual_key_hide", F_VirtualKeyHide, 1},
    // Achievements and leaderboards
    {"Kibo_LoginAchievements", F_CountedNothing<0>, 0},
    {"achievement_login", F_CountedNothing<0>, 0},
    {"Kibo_LogoutAchievements", F_CountedNothing<0>, 0},
    {"achievement_logout", F_CountedNothing<0>, 0},
    {"Kibo_AchievementsAvailable", F_AchievementAvailable, 0},
    {"achievement_available", F_AchievementAvailable, 0},
    {"achievement_show_achievements", F_Nothing, 0},
    {"achievement_show_leaderboards", F_Nothing, 0},
    {"Kibo_PostAchievement", F_AchievementPost, 2},
    {"achievement_post", F_AchievementPost, 2},
    {"Kibo_PostScore", F_AchievementPost, 2},
    {"achievement_post_score", F_AchievementPost, 2},
    {"Kibo_OF_AddAchievement", F_CountedNothing<2>, 2},
    {"achievement_map_achievement", F_CountedNothing<2>, 2},
    {"Kibo_OF_AddLeaderboard", F_AchievementMapLeaderboard, kAny},
    {"achievement_map_leaderboard", F_AchievementMapLeaderboard, kAny},
    {"Kibo_OF_IsOnline", F_AchievementIsOnline, 0},
    {"achievement_is_online", F_AchievementIsOnline, 0},
    {"Kibo_OF_StartDashboard", F_CountedNothing<0>, 0},
    {"openfeint_start", F_CountedNothing<0>, 0},
    {"Kibo_OF_SendChallenge", F_CountedNothing<3>, 3},
    {"openfeint_send_challenge", F_CountedNothing<3>, 3},
    {"Kibo_OF_SendInvite", F_CountedNothing<1>, 1},
    {"openfeint_send_invite", F_CountedNothing<1>, 1},
    {"Kibo_OF_SendSocial", F_CountedNothing<3>, 3},
    {"openfeint_send_social", F_CountedNothing<3>, 3},
    {"Kibo_OF_SetURL", F_CountedNothing<1>, 1},
    {"openfeint_set_url", F_CountedNothing<1>, 1},
    {"Kibo_OF_AcceptChallenge", F_AcceptChallenge, 0},
    {"openfeint_accept_challenge", F_AcceptChallenge, 0},
    {"Kibo_OF_SendChallengeResult", F_CountedNothing<2>, 2},
    {"openfeint_send_result", F_CountedNothing<2>, 2},
    // Web addresses and store
    {"Kibo_OpenURL", F_UrlOpen, 1},
    {"url_open", F_UrlOpen, 1},
    {"Kibo_OpenURL_ext", F_UrlOpenMore, 2},
    {"url_open_ext", F_UrlOpenMore, 2},
    {"Kibo_OpenURL_full", F_UrlOpenMore, 3},
    {"url_open_full", F_UrlOpenMore, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
    {"Kibo_LeaveRating", F_CheckedStrings<4>, 4},
    {"shop_leave_rating", F_CheckedStrings<4>, 4},
    // Advertising
    {"Kibo_EnableAds", F_CheckedReals<5>, 5},
    {"ads_enable", F_CheckedReals<3>, 3},
    {"ads_move", F_CheckedReals<3>, 3},
    {"Kibo_DisableAds", F_CountedNothing<0>, 0},
    {"ads_disable", F_CountedNothing<0>, 0},
    {"ads_get_display_width", F_CountedNothing<1>, 1},
    {"ads_get_display_height", F_CountedNothing<1>, 1},
    {"ads_engagement_available", F_Nothing, 1},
    {"ads_engagement_active", F_Nothing, 1},
    {"ads_engagement_launch", F_Nothing, 1},
    {"ads_setup", F_Nothing, 2},
    {"pocketchange_display_shop", F_Nothing, 0},
    {"pocketchange_display_reward", F_Nothing, 0},
    {"clickable_add", F_Nothing, 6},
    {"clickable_add_ext", F_Nothing, 8},
    {"clickable_change", F_Nothing, 4},
    {"clickable_change_ext", F_Nothing, 5},
    {"clickable_delete", F_Nothing, 1},
    // Device, system and display
    {"Kibo_GetTimer", F_GetTimer, 0},
    {"get_timer", F_GetTimer, 0},
    {"Kibo_GetPlatform", F_CountedValue<kPlatformOS>, 0},
    {"Kibo_GetDevice", F_CountedValue<kPlatformDevice>, 0},
    {"Kibo_GetCPUDetails", F_CountedValue<0>, 0},
    {"Kibo_GetTiltX", F_CountedValue<0>, 0},
    {"device_get_tilt_x", F_CountedValue<0>, 0},
    {"Kibo_GetTiltY", F_CountedValue<0>, 0},
    {"device_get_tilt_y", F_CountedValue<0>, 0},
    {"Kibo_GetTiltZ", F_CountedValue<0>, 0},
    {"device_get_tilt_z", F_CountedValue<0>, 0},
    {"Kibo_IsKeypadOpen", F_KeypadOpen, 0},
    {"device_is_keypad_open", F_KeypadOpen, 0},
    {"Kibo_SelectPicture", F_MinusOne, 0},
    {"device_ios_get_imagename", F_MinusOne, 0},
    {"Kibo_GetPictureSprite", F_MinusOne, 0},
    {"device_ios_get_image", F_MinusOne, 0},
    {"Kibo_MouseXRaw", F_MouseRaw<true>, 1},
    {"device_mouse_raw_x", F_MouseRaw<true>, 1},
    {"Kibo_MouseYRaw", F_MouseRaw<false>, 1},
    {"device_mouse_raw_y", F_MouseRaw<false>, 1},
    {"Kibo_GetConfig", F_GetConfig, 0},
    {"os_get_config", F_GetConfig, 0},
    {"os_get_language", F_GetLanguage, 0},
    {"display_get_dpi_x", F_DisplayDpiX, 0},
    {"display_get_dpi_y", F_DisplayDpiY, 0},
    {"display_set_gui_size", F_DisplaySetGuiSize, 2},
    {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
    {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
    {"os_is_network_connected", F_NetworkConnected, 0},
    {"os_powersave_enable", F_OneFlag, 1},
    {"os_lock_orientation", F_OneFlag, 1},
    {"Kibo_OSPauseEvent", F_IsPaused, 0},
    {"os_is_paused", F_IsPaused, 0},
    // Device mouse
    {"Kibo_MouseCheckButton", F_DeviceMouseButton<MouseButtonState::Held>, 2},
    {"device_mouse_check_button", F_DeviceMouseButton<MouseButtonState::Held>, 2},
    {"Kibo_MouseCheckButtonPressed", F_DeviceMouseButton<MouseButtonState::Pressed>, 2},
    {"device_mouse_check_button_pressed", F_DeviceMouseButton<MouseButtonState::Pressed>, 2},
    {"Kibo_MouseCheckButtonReleased", F_DeviceMouseButton<MouseButtonState::Released>, 2},
    {"device_mouse_check_button_released", F_DeviceMouseButton<MouseButtonState::Released>, 2},
    {"Kibo_MouseX", F_DeviceMouse<true>, 1},
    {"device_mouse_x", F_DeviceMouse<true>, 1},
    {"Kibo_MouseY", F_DeviceMouse<false>, 1},
    {"device_mouse_y", F_DeviceMouse<false>, 1},
    // Drawing
    {"Kibo_EnableAlphaBlend", F_EnableAlphaBlend, 1},
    {"draw_enable_alphablend", F_EnableAlphaBlend, 1},
    {"draw_texture_flush", F_TextureFlush, 0},
    // Digests and encodings
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_utf8", F_DigestUtf8<Md5Hex>, 1},
    {"md5_string_unicode", F_DigestUnicode<Md5Hex>, 1},
    {"md5_file", F_DigestFile<Md5Hex>, 1},
    {"sha1_string_utf8", F_DigestUtf8<Sha1Hex>, 1},
    {"sha1_string_unicode", F_DigestUnicode<Sha1Hex>, 1},
    {"sha1_file", F_DigestFile<Sha1Hex>, 1},
    // Analytics
    {"analytics_event", F_AnalyticsEvent, 1},
    {"analytics_event_ext", F_AnalyticsEventExt, kAny},
    // Social network
    {"facebook_init", F_Nothing, 0},
    {"facebook_login", F_CountedNothing<1>, 1},
    {"facebook_status", F_FacebookStatus, 0},
    {"facebook_graph_request", F_CountedNothing<4>, 4},
    {"facebook_dialog", F_CountedNothing<3>, 3},
    {"facebook_post_message", F_CountedNothing<7>, 7},
    {"facebook_send_invite", F_CountedNothing<4>, 4},
    {"facebook_logout", F_CountedNothing<0>, 0},
    {"facebook_launch_offerwall", F_Nothing, 1},
    // Other placeholders
    {"tombwrightLogin", F_EmptyText, 2},
    {"tombwrightSave", F_EmptyText, 2},
    {"tombwrightLoad", F_EmptyText, 1},
    {"tombwrightIsLoggedIn", F_EmptyText, 0},
    {"tombwrightIsLoaded", F_EmptyText, 0},
    {"win8_livetile_tile_notification", F_Win8, 4},
    {"win8_livetile_tile_clear", F_Win8, 0},
    {"win8_livetile_badge_notification", F_Win8, 1},
    {"win8_livetile_badge_clear", F_Win8, 0},
    {"win8_livetile_queue_enable", F_Win8, 1},
    {"win8_secondarytile_pin", F_Win8, 8},
    {"win8_secondarytile_notification", F_Win8, 5},
    {"win8_secondarytile_badge_notification", F_Win8, 5},
    {"win8_secondarytile_delete", F_Win8, 1},
    {"win8_appbar_enable", F_Win8, 1},
    {"win8_appbar_add_element", F_Win8, 0},
    {"win8_appbar_remove_element", F_Win8, 0},
    {"win8_settingscharm_add_entry", F_Win8, 2},
    {"win8_settingscharm_add_html_entry", F_Win8, 3},
    {"win8_settingscharm_remove_entry", F_Win8, 1},
    {"win8_share_image", F_Win8, 3},
    {"win8_share_screenshot", F_Win8, 2},
    {"win8_share_file", F_Win8, 3},
    {"win8_share_url", F_Win8, 3},
    {"win8_share_text", F_Win8, 3},
    {"win8_search_enable", F_Win8, 1},
    {"win8_search_disable", F_Win8, 0},
    {"win8_search_add_suggestions", F_Win8, 1},
    {"win8_device_touchscreen_available", F_Win8, 0},
    {"winphone_tile_title", F_WinPhoneTile<&kUsageTitle, true>, 1},
    {"winphone_tile_count", F_WinPhoneTile<&kUsageCount, false>, 1},
    {"winphone_tile_back_title", F_WinPhoneTile<&kUsageBackTitle, true>, 1},
    {"winphone_tile_back_content", F_WinPhoneTile<&kUsageBackContent, true>, 1},
    {"winphone_tile_front_image", F_WinPhoneTile<&kUsageFrontImage, true>, 1},
    {"winphone_tile_back_image", F_WinPhoneTile<&kUsageBackImage, true>, 1},
    {"winphone_tile_background_color", F_WinPhoneTile<&kUsageBackgroundColor, false>, 1},
    {"winphone_tile_icon_image", F_WinPhoneTile<&kUsageIconImage, true>, 1},
    {"winphone_tile_small_icon_image", F_WinPhoneTile<&kUsageSmallIconImage, true>, 1},
    {"winphone_tile_small_background_image", F_WinPhoneTile<&kUsageSmallBackgroundImage, true>, 1},
    {"winphone_tile_wide_content", F_WinPhoneWideContent, 2},
    {"winphone_tile_cycle_images", F_WinPhoneCycleImages, kAny},
    // In-app purchases
    {"iap_event_queue", F_IAPEventQueue, 0},
    {"iap_activate", F_IAPActivate, 1},
    {"iap_restore_all", F_Nothing, 0},
    {"iap_status", F_IAPStatus, 0},
    {"iap_acquire", F_Nothing, 1},
    {"iap_consume", F_Nothing, 1},
    {"iap_files_purchased", F_IAPFilesPurchased, 0},
    {"iap_is_purchased", F_Nothing, 1},
    {"iap_is_downloaded", F_Nothing, 1},
    {"iap_store_status", F_IAPStoreStatus, 0},
    {"iap_product_status", F_IAPProductStatus, 1},
    {"iap_product_details", F_Nothing, 2},
    {"iap_product_files", F_Nothing, 2},
};

// ---- Read-only variables ----------------------------------------------------------------------

bool GetOSType(CInstance*, int32_t, ScriptValue* out) {
    // Each getter ignores the instance and the index and always reports success.
    ScriptValue_SetReal(out, kPlatformOS);
    return true;
}
bool GetOSDevice(CInstance*, int32_t, ScriptValue* out) {
    ScriptValue_SetReal(out, kPlatformDevice);
    return true;
}
bool GetOSVersion(CInstance*, int32_t, ScriptValue* out) {
    // The version is whatever OS_GetVersion reports.
    ScriptValue_SetReal(out, OS_GetVersion());
    return true;
}
bool GetOSBrowser(CInstance*, int32_t, ScriptValue* out) {
    ScriptValue_SetReal(out, kBrowserNone);
    return true;
}
bool GetBrowserWidth(CInstance*, int32_t, ScriptValue* out) {
    // With no browser, the browser size reads as the display size; GetBrowserHeight does the same
    // with the display height.
    ScriptValue_SetReal(out, Display_GetWidth());
    return true;
}
bool GetBrowserHeight(CInstance*, int32_t, ScriptValue* out) {
    ScriptValue_SetReal(out, Display_GetHeight());
    return true;
}

}  // namespace

void InitOSConstants() {
    // The values match the constants used above: os_linux is 6, device_ios_unknown and
    // browser_not_a_browser are -1.
    static const struct {
        const char* name;
        double value;
    } kConstants[] = {
        {"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}, {"os_psp", 2}, {"os_ios", 3},
        {"os_android", 4}, {"os_symbian", 5}, {"os_linux", 6}, {"os_winphone", 7}, {"device_ios_unknown", -1},
        {"device_ios_iphone", 0}, {"device_ios_iphone_retina", 1}, {"device_ios_ipad", 2},
        {"device_ios_ipad_retina", 3}, {"device_emulator", 256}, {"device_tablet", 2}, {"browser_not_a_browser", -1},
        {"browser_unknown", 0}, {"browser_ie", 1}, {"browser_firefox", 2}, {"browser_chrome", 3},
        {"browser_safari", 4}, {"browser_safari_mobile", 5}, {"browser_opera", 6}, {"browser_windows_store", 8},
        {"of_challenge_win", 0}, {"of_challenge_lose", 1}, {"of_challenge_tie", 2}, {"leaderboard_type_number", 0},
        {"leaderboard_type_time_mins_secs", 1},
    };
    // Ties the table to kOSConstantCount, so a constant added or removed without changing that
    // count fails to compile.
    static_assert(std::size(kConstants) == kOSConstantCount);
    // Each entry is registered as a real constant under its name.
    for (const auto& constant : kConstants) Code_Constant_AddReal(constant.name, constant.value);
}

void InitOSVariables() {
    // No setter is given for any of the six variables, so scripts can read them but not assign
    // them.
    Variable_BuiltIn_Add("os_type", GetOSType, nullptr, false, false);
    Variable_BuiltIn_Add("os_device", GetOSDevice, nullptr, false, false);
    Variable_BuiltIn_Add("os_version", GetOSVersion, nullptr, false, false);
    Variable_BuiltIn_Add("os_browser", GetOSBrowser, nullptr, false, false);
    Variable_BuiltIn_Add("browser_width", GetBrowserWidth, nullptr, false, false);
    Variable_BuiltIn_Add("browser_height", GetBrowserHeight, nullptr, false, false);
}

void InitKiboFunctions() {
    // The platform services are initialised before any handler can be called.
    PlatformServices_Init();
    // Resetting g_iap puts both indices back to -1, so no index from before this call survives it.
    g_iap = IAPMaps();
    // Each row is registered with its name, handler and declared argument count.
    for (const Row& row : kRows) Function_Add(row.name, row.handler, row.count);
}
