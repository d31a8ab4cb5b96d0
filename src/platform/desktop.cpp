#include "platform/desktop.h"

#include <SDL2/SDL.h>
#include <sys/resource.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kDisplayDpi = 96.0;

// The clipboard when SDL's video is not running, and the mark that the game
// itself put an empty text there (SDL reports an empty clipboard as no text).
std::string g_localClipboard;
bool g_localHasText = false;
bool g_emptyTextSet = false;

bool SdlClipboard() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Language codes the game knows, in the order they are searched.
const char* const kLanguageCodes[] = {
    "af",  "sq",  "gsw", "am",  "ar",  "hy",  "as",  "az",  "ba",  "eu",  "be",  "bn",  "br",  "bg",  "ku",
    "chr", "ca",  "zh",  "co",  "hr",  "cs",  "da",  "prs", "dv",  "nl",  "en",  "et",  "fo",  "fil", "fi",
    "fr",  "fy",  "gl",  "ka",  "de",  "el",  "kl",  "gu",  "ha",  "haw", "he",  "hi",  "hu",  "is",  "ig",
    "id",  "iu",  "ga",  "xh",  "zu",  "it",  "ja",  "kn",  "kk",  "kh",  "qut", "rw",  "kok", "ko",  "ky",
    "lo",  "lv",  "lt",  "dsb", "lb",  "mk",  "ms",  "ml",  "mt",  "mi",  "arn", "mr",  "moh", "mn",  "ne",
    "no",  "oc",  "or",  "ps",  "pl",  "pt",  "ff",  "pa",  "quz", "ro",  "rm",  "ru",  "sah", "smn", "sa",
    "nso", "tn",  "si",  "sk",  "sl",  "es",  "sw",  "sv",  "syr", "tg",  "tzm", "ta",  "tt",  "te",  "th",
    "bo",  "ti",  "tr",  "tk",  "uk",  "ur",  "ug",  "uz",  "vi",  "cy",  "wo",  "ii",  "yo",
};

// Locale languages that share one language with a code of the table: the
// desktop knew one primary language for each group, answered by the code
// listed first.
struct Alias {
    const char* locale;
    const char* code;
};
const Alias kLanguageAliases[] = {
    {"nb", "no"},   {"nn", "no"},   {"sr", "hr"},   {"bs", "hr"},   {"hsb", "dsb"}, {"km", "kh"},
    {"quc", "qut"}, {"tl", "fil"},  {"se", "smn"},  {"sma", "smn"}, {"smj", "smn"}, {"sms", "smn"},
    {"ckb", "ku"},  {"iw", "he"},   {"in", "id"},
};

}  // namespace

bool Clipboard_HasText() {
    if (!SdlClipboard()) return g_localHasText;
    if (SDL_HasClipboardText()) return true;
    if (!g_emptyTextSet) return false;
    // Still ours only while nothing else has been put there.
    char* text = SDL_GetClipboardText();
    bool empty = text != nullptr && text[0] == '\0';
    SDL_free(text);
    return empty;
}

std::string Clipboard_GetText() {
    if (!SdlClipboard()) return g_localHasText ? g_localClipboard : std::string();
    char* text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

void Clipboard_SetText(const char* text) {
    const char* value = text != nullptr ? text : "";
    g_emptyTextSet = value[0] == '\0';
    if (!SdlClipboard() || SDL_SetClipboardText(value) != 0) {
        g_localClipboard = value;
        g_localHasText = true;
    }
}

int Platform_NiceForPriority(int32_t priority) {
    switch (priority) {
        case -3: return 19;
        case -2: return 2;
        case -1: return 1;
        case 1: return -1;
        case 2: return -5;
        case 3: return -15;
        default: return 0;
    }
}

void Platform_SetPriority(int32_t priority) {
    // Raising the priority needs a privilege most players lack: refused, and
    // the game goes on as it was.
    (void)setpriority(PRIO_PROCESS, 0, Platform_NiceForPriority(priority));
}

std::string Platform_LanguageOfLocale(const char* locale) {
    if (locale == nullptr) return "--";
    std::string language = locale;
    size_t cut = language.find_first_of("_.@");
    if (cut != std::string::npos) language.resize(cut);
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Alias& alias : kLanguageAliases) {
        if (language == alias.locale) return alias.code;
    }
    for (const char* code : kLanguageCodes) {
        if (language == code) return code;
    }
    return "--";
}

std::string Platform_GetLanguage() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return Platform_LanguageOfLocale(value);
    }
    return "--";
}

double Platform_GetDpiX() { return kDisplayDpi; }
double Platform_GetDpiY() { return kDisplayDpi; }
