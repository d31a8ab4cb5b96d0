// System fonts through fontconfig.
#include "platform/system_font.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <map>
#include <string>

namespace {

// fontconfig keeps its configuration from the first use; it is released
// when the program ends, so that nothing of it is left behind.
bool StartFontconfig() {
    // The static flag makes FcInit run only until it first succeeds, and FcFini is registered with
    // atexit only then. A failed FcInit registers nothing and is tried again on the next call.
    static bool started = false;
    if (started) return true;
    if (FcInit() == FcFalse) return false;
    started = true;
    std::atexit(FcFini);
    return true;
}

// The matched font file and how it must be styled.
struct Match {
    std::string file;
    GlyphStyle style;
};

// Builds a pattern from the family, weight and slant asked for, restricted to scalable fonts. It
// applies the configuration's and the default substitutions, then lets FcFontMatch pick the
// closest installed font. A null or empty face adds no family, so fontconfig's default family is
// matched.
bool MatchFont(const char* face, bool bold, bool italic, Match* out) {
    if (!StartFontconfig()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    if (face != nullptr && face[0] != '\0')
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    // The request pattern is no longer needed once FcFontMatch has answered, so it is destroyed
    // before any early return.
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    FcChar8* file = nullptr;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
    if (found) {
        out->file = reinterpret_cast<const char*>(file);
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        // A collection file holds several faces; faceIndex is set only when the match names an
        // index.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out->style.faceIndex = index;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        // Bold was asked for but the matched face is lighter than demibold (for example a family
        // with only a regular face), so the glyphs are emboldened instead.
        out->style.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
        // Only a roman match is slanted by hand; an oblique face counts as slanted already.
        out->style.oblique = italic && slant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return found;
}

// The installed fonts do not change while a game runs: each request is
// matched once.
bool FindFont(const char* face, bool bold, bool italic, Match* out) {
    // Results are cached per process, keyed by two style letters and the face. For example, bold,
    // not italic, "Sans" gives "b-Sans", and a null face keys like "". Failed matches are not
    // cached, so they are tried again each time.
    static std::map<std::string, Match> matched;
    const std::string key = std::string(bold ? "b" : "-") + (italic ? "i" : "-") + (face != nullptr ? face : "");
    auto found = matched.find(key);
    if (found != matched.end()) {
        *out = found->second;
        return true;
    }
    if (!MatchFont(face, bold, italic, out)) return false;
    matched.emplace(key, *out);
    return true;
}

}  // namespace

// On failure `out` is reset to an empty sheet and the error names the face. On success, the
// matched file and its synthetic style go to GlyphSheet_Render with an automatic width.
bool SystemFont_Render(const char* face, int points, bool bold, bool italic, int first, int last, GlyphSheet* out,
                       std::string* error) {
    Match match;
    if (!FindFont(face, bold, italic, &match)) {
        *out = GlyphSheet();
        *error = std::string("no installed font matches \"") + (face != nullptr ? face : "") + "\"";
        return false;
    }
    return GlyphSheet_Render(match.file.c_str(), points, first, last, match.style, kGlyphSheetAutoWidth, out, error);
}
