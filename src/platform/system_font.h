#pragma once
// System fonts: a face name and style found among the fonts installed on
// the system (fontconfig), its glyphs rendered into a glyph sheet.
#include "platform/glyph_sheet.h"

// Renders characters first..last of the installed font that best matches
// the face name, bold and italic, at `points`.  A family without a bold or
// italic face gets a synthetic one; an unknown name falls back to the
// system's default face, as desktop font choosers do.  False (with the
// reason) when no font file is found or it cannot be rendered.
bool SystemFont_Render(const char* face, int points, bool bold, bool italic, int first, int last, GlyphSheet* out,
                       std::string* error);
