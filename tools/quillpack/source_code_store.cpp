// The code store that writes QSL source text, which the runtime compiles at
// start-up.
#include "code_store.h"

namespace quillpack {

namespace {

// Keeps code as source text in the shared string pool, so it has no chunk of its own and AddChunks
// always succeeds.
class SourceCodeStore : public CodeStore {
public:
    void WriteCodeWord(ChunkWriter& out, StringPool& strings, const std::optional<std::string>& code,
                       const std::string& unit) override {
        (void)unit;
        // Absent code is written as a zero word instead of a string reference.
        if (code)
            out.String(strings, *code);
        else
            out.U32(0);
    }

    void WriteActionCode(ChunkWriter& out, StringPool& strings, size_t record, const std::string& code,
                         const std::string& unit) override {
        (void)unit;
        // In the action record at `record`, the index word gets all bits set and the text word
        // gets the source string.
        out.SetU32(record + 4 * kActionCodeIndexWord, static_cast<uint32_t>(-1));
        out.SetString(record + 4 * kActionCodeTextWord, strings, code);
    }

    bool AddChunks(WadWriter& wad, std::string* error) override {
        (void)wad;
        (void)error;
        return true;
    }
};

}  // namespace

// Each call returns a new, stateless store.
std::unique_ptr<CodeStore> MakeSourceCodeStore() { return std::make_unique<SourceCodeStore>(); }

}  // namespace quillpack
