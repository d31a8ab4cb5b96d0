/*
 * Reads sprite and background definitions, decodes their PNG files, packs every image onto texture
 * pages and writes the texture chunks. ReadSprites and ReadBackgrounds build the definitions, and
 * LoadImages fills their images. WriteTextureChunks then gathers those images plus caller-given
 * extras into one Placed list and shelf-packs them. It writes TPAG entries and TXTR pages before
 * the SPRT and BGND records that refer to those entries. The Placed list's order, sprite frames,
 * then backgrounds, then extras, is the index every later step walks in the same order. Decoding
 * and PNG encoding both run on worker threads that claim work from a shared atomic counter.
 */
#include "texture_pack.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace quillpack {

namespace {

// Held as int64 so they can be compared with json-c's 64-bit integers before narrowing.
constexpr int64_t kInt32Min = INT32_MIN;
constexpr int64_t kInt32Max = INT32_MAX;
// Texture pages start at this side and grow (in powers of two) to hold the
// largest image, up to the largest texture the runtime makes.
constexpr int kPageSide = 1024;
// Pack fails when the largest image plus padding would need a page side beyond this.
constexpr int kMaxPageSide = 4096;
// Pages are never smaller than the smallest texture the runtime makes: a page
// of its own size keeps its texture coordinates exact.
constexpr int kMinPageSide = 64;
// Transparent pixels kept between images, so that filtering never blends a
// neighbour in.
constexpr int kPadding = 1;
// A texture-page entry is eleven 16-bit fields.
constexpr int kEntryFields = 11;
constexpr int kBitsPerByte = 8;

// ---- Reading the description ----------------------------------------------------

// An array of exactly `count` whole numbers; false when absent.
bool ReadInts(json_object* item, const char* key, const std::string& path, size_t count, int32_t* out,
              Diagnostics& diag) {
    // An absent key is not an error and leaves `out` untouched, so callers keep their defaults.
    json_object* value = Member(item, key);
    if (value == nullptr) return false;
    const std::string where = PathKey(path, key);
    if (!json_object_is_type(value, json_type_array) || json_object_array_length(value) != count) {
        diag.Error(where, "expected an array of " + std::to_string(count) + " whole numbers");
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        json_object* number = json_object_array_get_idx(value, i);
        // A float such as 1.5 fails the type test, and an integer outside the int32 range fails
        // the bounds test.
        int64_t n = json_object_get_int64(number);
        if (!json_object_is_type(number, json_type_int) || n < kInt32Min || n > kInt32Max) {
            diag.Error(PathIndex(where, i), "expected a whole number");
            // Stops at the first bad element; elements already written to `out` stay.
            return false;
        }
        out[i] = static_cast<int32_t>(n);
    }
    return true;
}

void ReadName(json_object* item, const std::string& path, std::string* name, Diagnostics& diag) {
    // The name is required, so its absence is reported in addition to anything ReadString reports.
    if (Member(item, "name") == nullptr) diag.Error(PathKey(path, "name"), "missing");
    ReadString(item, "name", path, name, diag);
}

void ReadFrames(json_object* item, const std::string& path, SpriteDef* sprite, Diagnostics& diag) {
    json_object* frames = ReadArray(item, "frames", path, diag);
    const std::string where = PathKey(path, "frames");
    // A missing, non-array or empty "frames" is reported once, and the sprite keeps no frames.
    if (frames == nullptr || json_object_array_length(frames) == 0) {
        diag.Error(where, "a sprite needs at least one frame");
        return;
    }
    for (size_t i = 0; i < json_object_array_length(frames); ++i) {
        json_object* file = json_object_array_get_idx(frames, i);
        // A non-string is reported and skipped, so `frames` can end up shorter than the JSON
        // array.
        if (!json_object_is_type(file, json_type_string)) {
            diag.Error(PathIndex(where, i), "expected a file name");
            continue;
        }
        sprite->frames.push_back(json_object_get_string(file));
    }
}

SpriteDef ReadSprite(json_object* item, const std::string& path, Diagnostics& diag) {
    SpriteDef sprite;
    sprite.path = path;
    // A non-object still returns a SpriteDef, so ReadAll's output index keeps matching the array
    // index.
    if (!ExpectObject(item, path, diag)) return sprite;
    CheckKeys(item, path,
              {"name", "frames", "origin", "precise", "transparent", "smooth", "preload", "separate_masks",
               "bbox_mode", "bbox", "repeat_texture"},
              diag);
    ReadName(item, path, &sprite.name, diag);
    ReadFrames(item, path, &sprite, diag);
    int32_t origin[2] = {0, 0};
    // The origin is applied only when both numbers are valid.
    if (ReadInts(item, "origin", path, 2, origin, diag)) sprite.xorig = origin[0], sprite.yorig = origin[1];
    ReadBool(item, "precise", path, &sprite.precise, diag);
    ReadBool(item, "transparent", path, &sprite.transparent, diag);
    ReadBool(item, "smooth", path, &sprite.smooth, diag);
    ReadBool(item, "preload", path, &sprite.preload, diag);
    ReadBool(item, "separate_masks", path, &sprite.separateMasks, diag);
    ReadBool(item, "repeat_texture", path, &sprite.repeatTexture, diag);
    ReadInt32(item, "bbox_mode", path, 0, 2, &sprite.bboxMode, diag);
    const bool boxGiven = ReadInts(item, "bbox", path, 4, sprite.bbox, diag);
    // Both mismatches are errors: a box with mode 0 or 1, and mode 2 without a valid box.
    if (boxGiven != (sprite.bboxMode == 2))
        diag.Error(PathKey(path, "bbox"), "a box is given exactly when \"bbox_mode\" is 2 (manual)");
    return sprite;
}

BackgroundDef ReadBackground(json_object* item, const std::string& path, Diagnostics& diag) {
    BackgroundDef background;
    background.path = path;
    if (!ExpectObject(item, path, diag)) return background;
    CheckKeys(item, path, {"name", "file", "transparent", "smooth", "preload", "repeat_texture"}, diag);
    ReadName(item, path, &background.name, diag);
    if (Member(item, "file") == nullptr) diag.Error(PathKey(path, "file"), "missing");
    ReadString(item, "file", path, &background.file, diag);
    ReadBool(item, "transparent", path, &background.transparent, diag);
    ReadBool(item, "smooth", path, &background.smooth, diag);
    ReadBool(item, "preload", path, &background.preload, diag);
    ReadBool(item, "repeat_texture", path, &background.repeatTexture, diag);
    return background;
}

template <typename Def, typename Reader>
std::vector<Def> ReadAll(json_object* root, const char* key, Diagnostics& diag, Reader read) {
    std::vector<Def> out;
    json_object* array = ReadArray(root, key, "$", diag);
    const std::string base = PathKey("$", key);
    for (size_t i = 0; array != nullptr && i < json_object_array_length(array); ++i)
        out.push_back(read(json_object_array_get_idx(array, i), PathIndex(base, i), diag));
    return out;
}

// Same joining rule as for sounds; an empty name is returned unchanged.
std::string Resolve(const std::string& baseDir, const std::string& file) {
    if (file.empty() || file[0] == '/' || baseDir.empty()) return file;
    return baseDir + "/" + file;
}

// ---- Packing ------------------------------------------------------------------------

// One image to place and where it went.
struct Placed {
    // Not owned: it points into a SpriteDef, BackgroundDef or the caller's extras, which must
    // outlive the list.
    const Image* image;
    bool ownPage = false;  // a repeated texture: alone on a page of its size
    int page = 0, x = 0, y = 0;
};

struct Page {
    int side = kPageSide;
    // x and y are the next free spot on the current shelf, and `shelf` is the tallest padded
    // height placed on it so far.
    int x = 0, y = 0, shelf = 0;  // the free spot and the current shelf's height
    int usedWidth = 0, usedHeight = 0;
    bool exact = false;  // written at the used size (a repeated texture's page)
};

// The smallest power of two that is at least n, and 1 for n of 1 or less: 300 gives 512, and 512
// gives 512.
int PowerOfTwoAtLeast(int n) {
    int side = 1;
    while (side < n) side *= 2;
    return side;
}

bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// A repeated texture wraps at its page's edges, so it must fill its page.
void CheckRepeatedSize(const Image& image, const std::string& path, Diagnostics& diag) {
    // Only reported; the image is still used.
    if (!IsPowerOfTwo(image.width) || !IsPowerOfTwo(image.height))
        diag.Error(path, "a repeated texture's sides are powers of two, this image is " + std::to_string(image.width) +
                             " x " + std::to_string(image.height));
}

// Shelf packing: the tallest images first, left to right, a new shelf when a
// row is full and a new page when a page is.
// Repeated textures come after, each alone on a page of its own size.
bool Pack(std::vector<Placed>* items, std::vector<Page>* pages, std::string* error) {
    // Only shared-page images set the side, which every shared page uses: the larger of 1024 and
    // the power of two holding the largest side plus padding. A 1500-pixel image gives 2048, and a
    // 4096-pixel image needs 4097, which rounds to 8192 and fails.
    int largest = 0;
    for (const Placed& item : *items)
        if (!item.ownPage) largest = std::max({largest, item.image->width, item.image->height});
    const int side = std::max(kPageSide, PowerOfTwoAtLeast(largest + kPadding));
    if (side > kMaxPageSide) {
        *error = "an image is larger than a texture page (" + std::to_string(kMaxPageSide) + " pixels)";
        return false;
    }
    std::vector<Placed*> order;
    for (Placed& item : *items)
        if (!item.ownPage) order.push_back(&item);
    // Tallest first, so each shelf's height is set by its first image; the stable sort keeps equal
    // heights in input order, which keeps the output deterministic.
    std::stable_sort(order.begin(), order.end(),
                     [](const Placed* a, const Placed* b) { return a->image->height > b->image->height; });
    // When every image is a repeated texture, no shared page is made.
    if (!order.empty()) pages->push_back(Page{side});
    for (Placed* item : order) {
        const int w = item->image->width + kPadding, h = item->image->height + kPadding;
        Page* page = &pages->back();
        // When the row is full, the next shelf starts below the tallest image on this one.
        if (page->x + w > side) page->y += page->shelf, page->x = 0, page->shelf = 0;
        // Only the newest page is tried, and earlier pages are never revisited.
        if (page->y + h > side) {
            pages->push_back(Page{side});
            page = &pages->back();
        }
        item->page = static_cast<int>(pages->size()) - 1;
        item->x = page->x;
        item->y = page->y;
        page->x += w;
        page->shelf = std::max(page->shelf, h);
        // The used extents include the padding, so the page drawn from them keeps a transparent
        // margin.
        page->usedWidth = std::max(page->usedWidth, page->x);
        page->usedHeight = std::max(page->usedHeight, page->y + h);
    }
    for (Placed& item : *items) {
        if (!item.ownPage) continue;
        item.page = static_cast<int>(pages->size());
        // An own page is appended after all shared pages, has side 0, and its used size is exactly
        // the image's size.
        pages->push_back(Page{0, 0, 0, 0, item.image->width, item.image->height, true});
    }
    return true;
}

Image DrawPage(const Page& page, int index, const std::vector<Placed>& items) {
    Image out;
    // A shared page shrinks to the power of two holding its used area, but not below 64: a used
    // area of 700 x 130 gives 1024 x 256, and 30 x 30 gives 64 x 64.
    out.width = page.exact ? page.usedWidth : std::max(kMinPageSide, PowerOfTwoAtLeast(page.usedWidth));
    out.height = page.exact ? page.usedHeight : std::max(kMinPageSide, PowerOfTwoAtLeast(page.usedHeight));
    // Zero-filled, so padding and unused space stay zero pixels.
    out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (const Placed& item : items) {
        if (item.page != index) continue;
        // Copies row by row into the page at the item's x and y; out.width is the page stride.
        for (int y = 0; y < item.image->height; ++y)
            std::copy_n(&item.image->pixels[static_cast<size_t>(y) * item.image->width], item.image->width,
                        &out.pixels[static_cast<size_t>(item.y + y) * out.width + item.x]);
    }
    return out;
}

// ---- Chunks -------------------------------------------------------------------------

void Pad4(ChunkWriter& out) {
    static const uint8_t kZeros[4] = {};
    // Writes zeros up to the next multiple of 4: at position 22, it writes 2 bytes.
    if (out.Here() % 4 != 0) out.Bytes(kZeros, 4 - out.Here() % 4);
}

// TPAG: one entry per placed image; returns each entry's chunk position.
std::vector<size_t> WriteEntries(ChunkWriter& out, const std::vector<Placed>& items) {
    size_t slots = out.List(static_cast<uint32_t>(items.size()));
    std::vector<size_t> positions;
    for (size_t i = 0; i < items.size(); ++i) {
        const Placed& item = items[i];
        // Positions, sizes and the page index are narrowed to 16 bits.
        const int16_t w = static_cast<int16_t>(item.image->width), h = static_cast<int16_t>(item.image->height);
        // page x, y, size on the page, offset in the frame, drawn size, full size, page
        const int16_t fields[kEntryFields] = {static_cast<int16_t>(item.x), static_cast<int16_t>(item.y), w, h, 0, 0,
                                              w, h, w, h, static_cast<int16_t>(item.page)};
        // An entry is 22 bytes, so later entries are only 2-byte aligned; Pad4 runs once, after
        // the last entry.
        out.SetLocal(slots + 4 * i, out.Here());
        positions.push_back(out.Here());
        out.Bytes(fields, sizeof fields);
    }
    Pad4(out);
    return positions;
}

void WritePages(ChunkWriter& out, const std::vector<Page>& pages, const std::vector<Placed>& items) {
    size_t slots = out.List(static_cast<uint32_t>(pages.size()));
    std::vector<size_t> imageSlots;
    for (size_t i = 0; i < pages.size(); ++i) {
        // The first pass writes each page's record, a flags word and a placeholder for the PNG's
        // position, which is filled once the PNGs are written below.
        out.SetLocal(slots + 4 * i, out.Here());
        out.U32(0);  // flags
        imageSlots.push_back(out.Placeholder());
    }
    // Drawing and compressing a page is the writer's longest task: the pages
    // are encoded on worker threads, each taking the next page not yet taken,
    // and written in order.  The bytes are the same as one by one.
    std::vector<std::vector<uint8_t>> pngs(pages.size());
    std::atomic<size_t> next{0};
    auto encode = [&] {
        // The post-increment hands each index to exactly one thread, so each pngs[i] has a single
        // writer and needs no lock.
        for (size_t i = next++; i < pages.size(); i = next++)
            pngs[i] = EncodePng(DrawPage(pages[i], static_cast<int>(i), items));
    };
    // At least one thread, since hardware_concurrency may return 0, and never more threads than
    // pages.
    const size_t threads = std::min<size_t>(pages.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t) workers.emplace_back(encode);
    // The calling thread encodes too, which is all that runs when there is a single thread.
    encode();
    for (std::thread& worker : workers) worker.join();
    for (size_t i = 0; i < pages.size(); ++i) {
        out.SetLocal(imageSlots[i], out.Here());
        out.Bytes(pngs[i].data(), pngs[i].size());
        // Swapping with an empty vector releases each PNG's memory as soon as it is copied into
        // the chunk.
        std::vector<uint8_t>().swap(pngs[i]);
        Pad4(out);
    }
}

// The bounding box of automatic mode: the opaque area of every frame.
void OpaqueBox(const SpriteDef& sprite, int32_t box[4]) {
    const Image& first = sprite.images[0];
    // The box starts inverted, left width-1, top height-1, right 0, bottom 0, so the first opaque
    // pixel sets all four sides; with no opaque pixel, it stays inverted.
    box[0] = first.width - 1, box[1] = first.height - 1, box[2] = 0, box[3] = 0;
    for (const Image& image : sprite.images)
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (image.Opaque(x, y))
                    box[0] = std::min(box[0], x), box[1] = std::min(box[1], y), box[2] = std::max(box[2], x),
                    box[3] = std::max(box[3], y);
}

void SpriteBox(const SpriteDef& sprite, int32_t box[4]) {
    const Image& first = sprite.images[0];
    // Mode 2 uses the given box; mode 1, or a sprite that is not transparent, covers the whole
    // first frame; otherwise, the box is the opaque area.
    if (sprite.bboxMode == 2) {
        std::copy_n(sprite.bbox, 4, box);
    } else if (sprite.bboxMode == 1 || !sprite.transparent) {
        box[0] = 0, box[1] = 0, box[2] = first.width - 1, box[3] = first.height - 1;
    } else {
        OpaqueBox(sprite, box);
    }
}

// Masks: height rows of (width + 7) / 8 bytes, most significant bit first; a
// pixel is solid when it is not fully transparent.  Precise transparent
// sprites only: every other sprite collides by its box.
void WriteMasks(ChunkWriter& out, const SpriteDef& sprite) {
    const bool masks = sprite.precise && sprite.transparent;
    // No masks unless the sprite is both precise and transparent; then one mask per frame when
    // masks are separate, and otherwise one mask for all frames.
    const size_t count = !masks ? 0 : sprite.separateMasks ? sprite.images.size() : 1;
    out.U32(static_cast<uint32_t>(count));
    const Image& first = sprite.images[0];
    // Rows are rounded up to whole bytes: a width of 10 gives 2 bytes per row.
    const size_t rowBytes = (static_cast<size_t>(first.width) + kBitsPerByte - 1) / kBitsPerByte;
    for (size_t m = 0; m < count; ++m) {
        std::vector<uint8_t> bits(rowBytes * first.height, 0);
        for (size_t i = 0; i < sprite.images.size(); ++i) {
            if (sprite.separateMasks && i != m) continue;  // a shared mask is the union of all frames
            for (int y = 0; y < first.height; ++y)
                for (int x = 0; x < first.width; ++x)
                    if (sprite.images[i].Opaque(x, y))
                        bits[y * rowBytes + x / kBitsPerByte] |= static_cast<uint8_t>(0x80 >> (x % kBitsPerByte));
        }
        out.Bytes(bits.data(), bits.size());
    }
    Pad4(out);
}

void WriteSprite(ChunkWriter& out, StringPool& strings, const SpriteDef& sprite, const ChunkWriter& pages,
                 const size_t* entries) {
    const Image& first = sprite.images[0];
    int32_t box[4];
    SpriteBox(sprite, box);
    out.String(strings, sprite.name);
    out.I32(first.width);
    out.I32(first.height);
    out.I32(box[0]);  // left, right, bottom, top
    out.I32(box[2]);
    out.I32(box[3]);
    out.I32(box[1]);
    out.Bool(sprite.transparent);
    out.Bool(sprite.smooth);
    out.Bool(sprite.preload);
    out.I32(sprite.bboxMode);
    out.Bool(sprite.precise);
    out.I32(sprite.xorig);
    out.I32(sprite.yorig);
    out.U32(static_cast<uint32_t>(sprite.images.size()));
    // Each frame's placeholder is tied to its TPAG entry; `entries` points at the first of this
    // sprite's consecutive entries.
    for (size_t i = 0; i < sprite.images.size(); ++i) out.SetOther(out.Placeholder(), pages, entries[i]);
    WriteMasks(out, sprite);
}

}  // namespace

std::vector<SpriteDef> ReadSprites(json_object* root, Diagnostics& diag) {
    return ReadAll<SpriteDef>(root, "sprites", diag, ReadSprite);
}

std::vector<BackgroundDef> ReadBackgrounds(json_object* root, Diagnostics& diag) {
    return ReadAll<BackgroundDef>(root, "backgrounds", diag, ReadBackground);
}

void LoadImages(const std::string& baseDir, std::vector<SpriteDef>* sprites, std::vector<BackgroundDef>* backgrounds,
                Diagnostics& diag) {
    // Every file is decoded first, on worker threads; the results are then
    // taken in project order, so the diagnostics come as one by one.
    struct Read {
        explicit Read(std::string file) : path(std::move(file)) {}
        // The resolved file name to decode, set before any thread starts.
        std::string path;
        Image image;
        std::string error;
        bool ok = false;
    };
    std::vector<Read> reads;
    for (const SpriteDef& sprite : *sprites)
        for (const std::string& frame : sprite.frames) reads.emplace_back(Resolve(baseDir, frame));
    for (const BackgroundDef& background : *backgrounds) reads.emplace_back(Resolve(baseDir, background.file));
    std::atomic<size_t> next{0};
    auto decode = [&] {
        // Each index is claimed by one thread only, so each Read has a single writer.
        for (size_t i = next++; i < reads.size(); i = next++) reads[i].ok = ReadPngFile(reads[i].path, &reads[i].image, &reads[i].error);
    };
    const size_t threads = std::min<size_t>(reads.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t) workers.emplace_back(decode);
    decode();
    for (std::thread& worker : workers) worker.join();

    size_t read = 0;
    for (SpriteDef& sprite : *sprites) {
        const std::string base = PathKey(sprite.path, "frames");
        for (size_t i = 0; i < sprite.frames.size(); ++i) {
            Read& frame = reads[read++];
            // A failed frame is reported and skipped, so `images` can hold fewer entries than
            // `frames`.
            if (!frame.ok) {
                diag.Error(PathIndex(base, i), frame.error);
                continue;
            }
            // Frames are compared with the first accepted image, which is not frame 0 when frame 0
            // failed.
            if (!sprite.images.empty() &&
                (frame.image.width != sprite.images[0].width || frame.image.height != sprite.images[0].height)) {
                diag.Error(PathIndex(base, i), "every frame of a sprite has the size of the first");
                continue;
            }
            // Only reported; the frame is still kept.
            if (sprite.repeatTexture) CheckRepeatedSize(frame.image, PathIndex(base, i), diag);
            sprite.images.push_back(std::move(frame.image));
        }
    }
    for (BackgroundDef& background : *backgrounds) {
        Read& file = reads[read++];
        if (file.ok) {
            if (background.repeatTexture) CheckRepeatedSize(file.image, PathKey(background.path, "file"), diag);
            background.image = std::move(file.image);
        } else {
            diag.Error(PathKey(background.path, "file"), file.error);
        }
    }
}

bool WriteTextureChunks(WadWriter& wad, const std::vector<SpriteDef>& sprites,
                        const std::vector<BackgroundDef>& backgrounds, const std::vector<const Image*>& extras,
                        PlacedEntries* extraEntries, std::string* error) {
    *extraEntries = PlacedEntries{};
    // `extraEntries` is reset first, so its chunk stays null on this early return.
    if (sprites.empty() && backgrounds.empty() && extras.empty()) return true;
    std::vector<Placed> items;
    for (const SpriteDef& sprite : sprites)
        for (const Image& image : sprite.images) items.push_back({&image, sprite.repeatTexture});
    for (const BackgroundDef& background : backgrounds) items.push_back({&background.image, background.repeatTexture});
    // Extra images always share pages.
    for (const Image* image : extras) items.push_back({image});
    std::vector<Page> pages;
    // Packing is skipped when there are no images, but the four chunks are still added.
    if (!items.empty() && !Pack(&items, &pages, error)) return false;
    ChunkWriter& spriteChunk = wad.AddChunk("SPRT");
    ChunkWriter& backgroundChunk = wad.AddChunk("BGND");
    ChunkWriter& entryChunk = wad.AddChunk("TPAG");
    ChunkWriter& pageChunk = wad.AddChunk("TXTR");
    // TPAG entries and TXTR pages are written before the records, so their positions exist when
    // SPRT and BGND refer to them.
    const std::vector<size_t> entries = WriteEntries(entryChunk, items);
    WritePages(pageChunk, pages, items);
    size_t next = 0;  // items are in sprite-frame order, then backgrounds, then the extras
    size_t slots = spriteChunk.List(static_cast<uint32_t>(sprites.size()));
    for (size_t i = 0; i < sprites.size(); ++i) {
        spriteChunk.SetLocal(slots + 4 * i, spriteChunk.Here());
        // Passes this sprite's run of entry positions, then moves `next` past its frames.
        WriteSprite(spriteChunk, wad.Strings(), sprites[i], entryChunk, entries.data() + next);
        next += sprites[i].images.size();
    }
    slots = backgroundChunk.List(static_cast<uint32_t>(backgrounds.size()));
    for (size_t i = 0; i < backgrounds.size(); ++i, ++next) {
        const BackgroundDef& background = backgrounds[i];
        backgroundChunk.SetLocal(slots + 4 * i, backgroundChunk.Here());
        backgroundChunk.String(wad.Strings(), background.name);
        backgroundChunk.Bool(background.transparent);
        backgroundChunk.Bool(background.smooth);
        backgroundChunk.Bool(background.preload);
        // A background's single entry follows the sprites' entries in the same order.
        backgroundChunk.SetOther(backgroundChunk.Placeholder(), entryChunk, entries[next]);
    }
    extraEntries->chunk = &entryChunk;
    // What remains after the sprites and backgrounds are the extras' entries, in the order the
    // extras were given.
    extraEntries->positions.assign(entries.begin() + static_cast<std::ptrdiff_t>(next), entries.end());
    return true;
}

}  // namespace quillpack
