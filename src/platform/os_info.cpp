#include "platform/os_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// Reads a run of decimal digits; false when there is none or it overflows.
bool ReadNumber(const char** text, int32_t* value) {
    const char* p = *text;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    int64_t number = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        number = number * 10 + (*p - '0');
        if (number > 32767) return false;
        ++p;
    }
    *value = static_cast<int32_t>(number);
    *text = p;
    return true;
}

const char* FirstSet(const char* const* names) {
    for (; *names != nullptr; ++names) {
        const char* value = std::getenv(*names);
        if (value != nullptr && *value != 0) return value;
    }
    return nullptr;
}

// The language codes the runtime answers (those of its desktop platform).
const char* const kLanguageCodes[] = {
    "af", "sq", "gsw", "am", "ar", "hy", "as", "az", "ba", "eu", "be", "bn", "br", "bg", "ku", "chr", "ca",
    "zh", "co", "hr", "cs", "da", "prs", "dv", "nl", "en", "et", "fo", "fil", "fi", "fr", "fy", "gl", "ka",
    "de", "el", "kl", "gu", "ha", "haw", "he", "hi", "hu", "is", "ig", "id", "iu", "ga", "xh", "zu", "it",
    "ja", "kn", "kk", "kh", "qut", "rw", "kok", "ko", "ky", "lo", "lv", "lt", "dsb", "lb", "mk", "ms", "ml",
    "mt", "mi", "arn", "mr", "moh", "mn", "ne", "no", "oc", "or", "ps", "pl", "pt", "ff", "pa", "quz", "ro",
    "rm", "ru", "sah", "smn", "sa", "nso", "tn", "si", "sk", "sl", "es", "sw", "sv", "syr", "tg", "tzm", "ta",
    "tt", "te", "th", "bo", "ti", "tr", "tk", "uk", "hsb", "ur", "ug", "uz", "vi", "cy", "wo", "ii", "yo",
};

// Locale languages whose code differs from the runtime's.
struct LanguageAlias {
    const char* locale;
    const char* code;
};
const LanguageAlias kAliases[] = {{"km", "kh"}, {"nb", "no"}, {"nn", "no"}, {"iw", "he"}, {"in", "id"}};

}  // namespace

int32_t OS_ParseVersion(const char* release) {
    if (release == nullptr) return -1;
    int32_t major = 0, minor = 0;
    if (!ReadNumber(&release, &major) || *release++ != '.' || !ReadNumber(&release, &minor)) return -1;
    return major * 65536 + minor;
}

int32_t OS_GetVersion() {
    struct utsname names;
    if (uname(&names) != 0) return -1;
    return OS_ParseVersion(names.release);
}

void OS_LanguageOf(const char* locale, char out[kOSLanguageSize]) {
    std::strcpy(out, "--");
    if (locale == nullptr) return;
    char language[kOSLanguageSize] = {};
    size_t letters = 0;
    while (std::isalpha(static_cast<unsigned char>(locale[letters]))) {
        if (letters == 3) return;
        language[letters] = static_cast<char>(std::tolower(static_cast<unsigned char>(locale[letters])));
        ++letters;
    }
    // "de_DE.UTF-8", "fr", "sr@latin": the language part ends the letters.
    char next = locale[letters];
    if (letters < 2 || (next != 0 && next != '_' && next != '.' && next != '@')) return;
    for (const LanguageAlias& alias : kAliases) {
        if (std::strcmp(language, alias.locale) == 0) std::strcpy(language, alias.code);
    }
    for (const char* code : kLanguageCodes) {
        if (std::strcmp(language, code) == 0) {
            std::strcpy(out, code);
            return;
        }
    }
}

void OS_GetLanguage(char out[kOSLanguageSize]) {
    static const char* const kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG", nullptr};
    OS_LanguageOf(FirstSet(kNames), out);
}

bool OS_IsNetworkConnected() {
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool connected = false;
    for (struct ifaddrs* entry = list; entry != nullptr && !connected; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr) continue;
        int family = entry->ifa_addr->sa_family;
        unsigned flags = entry->ifa_flags;
        connected = (family == AF_INET || family == AF_INET6) && (flags & IFF_UP) != 0 &&
                    (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0;
    }
    freeifaddrs(list);
    return connected;
}
