#pragma once
// How the game's code goes into the file.  Every place that holds code (a
// script, an event's action record, a room's or an instance's creation code)
// asks the code store to write it, so that the form of the code is decided in
// one module:
//   - source (this issue): the field holds the offset of the QSL text, and
//     action records carry code index -1;
//   - precompiled (later): the field holds a code index, and the store adds
//     the CODE, VARI and FUNC chunks.
#include <memory>
#include <optional>
#include <string>

#include "wad_writer.h"

namespace quillpack {

// Byte positions inside an action record that the event loader reads.
constexpr size_t kActionWords = 16;        // 64-byte record
constexpr size_t kActionCodeIndexWord = 8; // byte 32: code index (precompiled), else -1
constexpr size_t kActionCodeTextWord = 15; // byte 60: offset of the code text

class CodeStore {
public:
    virtual ~CodeStore() = default;
    // The word for a script's, room's or instance's code; no code writes 0
    // (source) or -1 (precompiled).  `unit` names the code ("Script.scr_add").
    virtual void WriteCodeWord(ChunkWriter& out, StringPool& strings, const std::optional<std::string>& code,
                               const std::string& unit) = 0;
    // Fills the code words of an action record already written at `record`.
    virtual void WriteActionCode(ChunkWriter& out, StringPool& strings, size_t record, const std::string& code,
                                 const std::string& unit) = 0;
    // Chunks of its own, written after every resource.
    virtual bool AddChunks(WadWriter& wad, std::string* error) = 0;
};

std::unique_ptr<CodeStore> MakeSourceCodeStore();

}  // namespace quillpack
