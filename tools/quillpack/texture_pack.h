#pragma once
// Sprites and backgrounds of a project: read from the description, their
// images loaded (files relative to the description), packed onto texture
// pages together with any extra images (the fonts' glyph sheets) and written
// as the SPRT, BGND, TPAG and TXTR chunks.
#include <json-c/json.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "image.h"
#include "json_read.h"
#include "wad_writer.h"

namespace quillpack {

struct SpriteDef {
    std::string name;
    std::vector<std::string> frames;  // file names, relative to the description
    std::string path;                 // JSON path, for errors found while loading
    int32_t xorig = 0, yorig = 0;
    bool precise = false, transparent = true, smooth = false, preload = true, separateMasks = true;
    // Each frame on a texture page of its own, as large as the frame (sides
    // powers of two), so that a texture repeated over a 3-D shape repeats
    // the frame and not the page.
    bool repeatTexture = false;
    int32_t bboxMode = 0;             // 0 automatic, 1 full image, 2 manual
    int32_t bbox[4] = {0, 0, 0, 0};   // left, top, right, bottom (manual mode)
    std::vector<Image> images;        // filled by LoadImages
};

struct BackgroundDef {
    std::string name;
    std::string file;
    std::string path;
    bool transparent = false, smooth = false, preload = true;
    bool repeatTexture = false;  // on a page of its own (see SpriteDef)
    Image image;
};

// "sprites" and "backgrounds" of the description; every problem is reported.
std::vector<SpriteDef> ReadSprites(json_object* root, Diagnostics& diag);
std::vector<BackgroundDef> ReadBackgrounds(json_object* root, Diagnostics& diag);
// Reads every image; `baseDir` is the folder of the description.  A missing
// or undecodable file, or frames of different sizes, are reported.
void LoadImages(const std::string& baseDir, std::vector<SpriteDef>* sprites, std::vector<BackgroundDef>* backgrounds,
                Diagnostics& diag);
// Where the packer put the extra images of WriteTextureChunks (images of no
// sprite or background, such as fonts' glyph sheets): the TPAG chunk, and the
// position of each image's entry in it, in the order the images were given.
struct PlacedEntries {
    const ChunkWriter* chunk = nullptr;   // null when nothing was written
    std::vector<size_t> positions;
};

// SPRT, BGND, TPAG and TXTR, in that order; nothing when there are no
// sprites, backgrounds or extra images.  The extra images go onto the pages
// with the rest and get entries of their own, which `extraEntries` receives.
// False (with the reason) when an image does not fit on a page.
bool WriteTextureChunks(WadWriter& wad, const std::vector<SpriteDef>& sprites,
                        const std::vector<BackgroundDef>& backgrounds, const std::vector<const Image*>& extras,
                        PlacedEntries* extraEntries, std::string* error);

}  // namespace quillpack
