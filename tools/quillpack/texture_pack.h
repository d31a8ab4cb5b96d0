#pragma once
// Sprites and backgrounds of a project: read from the description, their
// images loaded (files relative to the description), packed onto texture
// pages and written as the SPRT, BGND, TPAG and TXTR chunks.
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
    int32_t bboxMode = 0;             // 0 automatic, 1 full image, 2 manual
    int32_t bbox[4] = {0, 0, 0, 0};   // left, top, right, bottom (manual mode)
    std::vector<Image> images;        // filled by LoadImages
};

struct BackgroundDef {
    std::string name;
    std::string file;
    std::string path;
    bool transparent = false, smooth = false, preload = true;
    Image image;
};

// "sprites" and "backgrounds" of the description; every problem is reported.
std::vector<SpriteDef> ReadSprites(json_object* root, Diagnostics& diag);
std::vector<BackgroundDef> ReadBackgrounds(json_object* root, Diagnostics& diag);
// Reads every image; `baseDir` is the folder of the description.  A missing
// or undecodable file, or frames of different sizes, are reported.
void LoadImages(const std::string& baseDir, std::vector<SpriteDef>* sprites, std::vector<BackgroundDef>* backgrounds,
                Diagnostics& diag);
// SPRT, BGND, TPAG and TXTR, in that order; nothing when the project has
// neither sprites nor backgrounds.  False (with the reason) when an image
// does not fit on a page.
bool WriteTextureChunks(WadWriter& wad, const std::vector<SpriteDef>& sprites,
                        const std::vector<BackgroundDef>& backgrounds, std::string* error);

}  // namespace quillpack
