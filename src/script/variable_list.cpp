#include "script/variable_list.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/console.h"
#include "foundation/memory_manager.h"
#include "foundation/stream.h"

ArrayAccessReportRecord ArrayAccessReport;

namespace {

// Nodes released by any list wait here for the next variable of any list.
// They are never handed back to the heap: a game that once had many
// variables is likely to have them again.
VariableNode* g_pool = nullptr;
bool g_unsetIsError = false;
VariableNameSource g_nameSource = nullptr;

// DumpText prints at most this many rows, and this many cells of a row, so
// that an error report stays readable whatever the arrays hold.
constexpr int32_t kDumpMaxRows = 30;
constexpr int32_t kDumpMaxCells = 30;
// The separator line that Load writes before the variables it reads.
constexpr int kLoadBannerLength = 45;

void ReportOutside(int32_t row, int32_t column, int32_t rowCount, int32_t rowLength) {
    ArrayAccessReport.failed = 1;
    ArrayAccessReport.row = row;
    ArrayAccessReport.column = column;
    ArrayAccessReport.rowCount = rowCount;
    ArrayAccessReport.rowLength = rowLength;
}

// Stores a private copy of src into dst (dst's old text freed first).
void StoreValue(ScriptValue* dst, const ScriptValue* src) {
    char* text = src->kind == VALUE_STRING ? ScriptValue_DupText(src->str) : nullptr;
    ScriptValue_Free(dst);
    dst->kind = src->kind;
    dst->str = text;
    dst->real = src->real;
}

void CopyOut(ScriptValue* out, const ScriptValue* src) {
    out->kind = src->kind;
    out->str = src->kind == VALUE_STRING ? ScriptValue_DupText(src->str) : nullptr;
    out->real = src->real;
}

void FreeRows(VariableNode* node) {
    for (int32_t r = 0; r < node->rowCount; ++r) {
        VariableRow& row = node->rows[r];
        for (int32_t c = 0; c < row.length; ++c) ScriptValue_Free(&row.cells[c]);
        MEM_FREE(row.cells);
    }
    MEM_FREE(node->rows);
    node->rows = nullptr;
    node->rowCount = 0;
}

// The smallest row allocation; rows then grow by half again each time.
constexpr int32_t kMinRowCapacity = 8;

// Grows the row array to `count` rows; new rows are empty.
void GrowRows(VariableNode* node, int32_t count) {
    node->rows = static_cast<VariableRow*>(MEM_REALLOC(node->rows, sizeof(VariableRow) * count));
    for (int32_t r = node->rowCount; r < count; ++r) node->rows[r] = VariableRow{0, 0, nullptr};
    node->rowCount = count;
}

// Grows one row to `length` cells; new cells are real 0.
void GrowRow(VariableRow* row, int32_t length) {
    if (length > row->capacity) {
        int64_t wanted = static_cast<int64_t>(row->capacity) + row->capacity / 2;
        if (wanted < length) wanted = length;
        if (wanted < kMinRowCapacity) wanted = kMinRowCapacity;
        if (wanted > kArrayRowWidth) wanted = length > kArrayRowWidth ? length : kArrayRowWidth;
        // Only the cells in use move, and the new block is not cleared first:
        // the cells past the length are filled below before they are read.
        auto* cells = static_cast<ScriptValue*>(MEM_ALLOC_NOCLEAR(sizeof(ScriptValue) * wanted));
        if (row->length > 0) memcpy(cells, row->cells, sizeof(ScriptValue) * row->length);
        MEM_FREE(row->cells);
        row->cells = cells;
        row->capacity = static_cast<int32_t>(wanted);
    }
    for (int32_t c = row->length; c < length; ++c) row->cells[c] = ScriptValue_Zero();
    row->length = length;
}

void WriteValue(CStream* stream, const ScriptValue* value) {
    stream->WriteInteger(value->kind);
    stream->WriteReal(value->real);
    stream->WriteString(value->kind == VALUE_STRING ? value->str : nullptr);
}

void ReadValue(CStream* stream, ScriptValue* value) {
    value->kind = stream->ReadInteger();
    value->real = stream->ReadReal();
    value->str = nullptr;
    char* text = nullptr;
    stream->ReadString(&text);
    // Only a string owns a text; anything else read as a kind is a real.
    if (value->kind == VALUE_STRING) {
        value->str = text;
    } else {
        value->kind = VALUE_REAL;
        MEM_FREE(text);
    }
}

const char* NameOf(int32_t id) {
    const char* name = g_nameSource != nullptr ? g_nameSource(id) : nullptr;
    return name != nullptr ? name : "<unknown variable>";
}

// Writes the decimal digits of value at out; answers the end.  Two digits at
// a time from a table: the dump prints two numbers a variable.
char* PutInt(char* out, int32_t value) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[12];
    char* end = digits + sizeof digits;
    char* at = end;
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    while (magnitude >= 100) {
        uint32_t pair = (magnitude % 100) * 2;
        magnitude /= 100;
        at -= 2;
        at[0] = kPairs[pair];
        at[1] = kPairs[pair + 1];
    }
    if (magnitude >= 10) {
        at -= 2;
        at[0] = kPairs[magnitude * 2];
        at[1] = kPairs[magnitude * 2 + 1];
    } else {
        *--at = static_cast<char>('0' + magnitude);
    }
    if (value < 0) *--at = '-';
    memcpy(out, at, static_cast<size_t>(end - at));
    return out + (end - at);
}

void AppendInt(std::string* text, int32_t value) {
    char digits[12];
    text->append(digits, static_cast<size_t>(PutInt(digits, value) - digits));
}

// The value as "%d" prints it, when it is a real that is a whole number in
// the int range; false otherwise.
bool WholeNumber(const ScriptValue* value, int32_t* whole) {
    if (value->kind != VALUE_REAL) return false;
    double nearest = std::nearbyint(value->real);
    if (nearest != value->real || !(std::fabs(nearest) < 2147483648.0)) return false;
    *whole = static_cast<int32_t>(nearest);
    return true;
}

// A value as "%s" in quotes (a string), "%d" (a real that is a whole
// number in the int range) or "%f" (any other real); other kinds print nothing.
void AppendValue(std::string* text, const ScriptValue* value) {
    if (value->kind == VALUE_STRING) {
        text->push_back('"');
        text->append(ScriptValue_Text(value));
        text->push_back('"');
    } else if (value->kind == VALUE_REAL) {
        int32_t whole = 0;
        if (WholeNumber(value, &whole)) {
            AppendInt(text, whole);
        } else if (std::isfinite(value->real)) {
            // Fixed notation with 6 decimals is exactly what "%f" prints; the
            // largest double takes 309 digits before the point.
            char digits[330];
            std::to_chars_result printed =
                std::to_chars(digits, digits + sizeof digits, value->real, std::chars_format::fixed, 6);
            text->append(digits, static_cast<size_t>(printed.ptr - digits));
        } else {
            char digits[16];
            int length = snprintf(digits, sizeof digits, "%f", value->real);
            if (length > 0) text->append(digits, static_cast<size_t>(length));
        }
    }
}

// One variable as its dump line(s), appended to *text; loading a saved game
// writes one for each of its (often hundreds of thousands of) variables, so
// it is built without printf.
void AppendNode(std::string* text, const VariableNode* node) {
    const char* name = NameOf(node->id);
    size_t nameLength = strlen(name);
    int32_t whole = 0;
    constexpr size_t kShortName = 64;
    if (node->rowCount == 0 && nameLength <= kShortName && WholeNumber(&node->value, &whole)) {
        // The common line, "name(id) = 12", made in one piece.
        char line[kShortName + 32];
        char* p = line;
        memcpy(p, name, nameLength);
        p += nameLength;
        *p++ = '(';
        p = PutInt(p, node->id);
        memcpy(p, ") = ", 4);
        p = PutInt(p + 4, whole);
        *p++ = '\n';
        text->append(line, static_cast<size_t>(p - line));
        return;
    }
    text->append(name, nameLength);
    text->push_back('(');
    AppendInt(text, node->id);
    if (node->rowCount == 0) {
        text->append(") = ");
        AppendValue(text, &node->value);
        text->push_back('\n');
        return;
    }
    text->append(") = { ");
    for (int32_t r = 0; r < node->rowCount && r < kDumpMaxRows; ++r) {
        const VariableRow& row = node->rows[r];
        text->append("{ ");
        for (int32_t c = 0; c < row.length && c < kDumpMaxCells; ++c) {
            if (c > 0) text->append(" ,");
            AppendValue(text, (r == 0 && c == 0) ? &node->value : &row.cells[c]);
        }
        if (row.length > kDumpMaxCells) text->append(" ... ");
        text->append("},  ");
    }
    if (node->rowCount > kDumpMaxRows) text->append(" ... ");
    text->append(" }\n");
}

// Reads the rows of the current form: row count, then per row its length and cells.
bool ReadRows(CStream* stream, VariableNode* node) {
    int32_t rowCount = stream->ReadInteger();
    if (rowCount < 0 || rowCount > stream->Remaining() / 4) return false;
    if (rowCount > 0) GrowRows(node, rowCount);
    for (int32_t r = 0; r < rowCount; ++r) {
        int32_t length = stream->ReadInteger();
        // A cell takes at least 16 bytes; a damaged length must not allocate wildly.
        if (length < 0 || length > stream->Remaining() / 16) return false;
        if (length > 0) GrowRow(&node->rows[r], length);
        for (int32_t c = 0; c < length; ++c) ReadValue(stream, &node->rows[r].cells[c]);
    }
    return true;
}

// Reads the flat form of version 441: one size s, s / 32000 rows of equal length.
bool ReadFlatRows(CStream* stream, VariableNode* node) {
    int32_t size = stream->ReadInteger();
    if (size < kArrayRowWidth) return true;
    int32_t rows = size / kArrayRowWidth;
    int32_t length = size - rows * kArrayRowWidth;
    if (static_cast<int64_t>(rows) * length > stream->Remaining() / 16) return false;
    GrowRows(node, rows);
    for (int32_t r = 0; r < rows; ++r) {
        if (length > 0) GrowRow(&node->rows[r], length);
        for (int32_t c = 0; c < length; ++c) ReadValue(stream, &node->rows[r].cells[c]);
    }
    return true;
}

}  // namespace

void Variable_SetUnsetIsError(bool isError) { g_unsetIsError = isError; }
bool Variable_UnsetIsError() { return g_unsetIsError; }
void VariableList_SetNameSource(VariableNameSource source) { g_nameSource = source; }
const char* VariableList_NameOf(int32_t id) { return NameOf(id); }

CVariableList::CVariableList() : m_buckets{}, m_newest(nullptr), m_count(0) {}

CVariableList::~CVariableList() { Clear(); }

VariableNode* CVariableList::TakeNode(int32_t id) {
    VariableNode* node = g_pool;
    if (node != nullptr) {
        g_pool = node->prevAdded;
        // Pooled nodes lie anywhere in the heap: fetching the next one now
        // keeps a run of takes (a saved game's load) from waiting on each.
        if (g_pool != nullptr) __builtin_prefetch(g_pool, 1);
    } else {
        node = static_cast<VariableNode*>(MEM_ALLOC_NOCLEAR(sizeof(VariableNode)));
    }
    node->next = nullptr;
    node->prevAdded = nullptr;
    node->value = ScriptValue_Zero();
    node->id = id;
    node->rowCount = 0;
    node->rows = nullptr;
    return node;
}

void CVariableList::ReleaseNode(VariableNode* node) {
    ScriptValue_Free(&node->value);
    FreeRows(node);
    node->prevAdded = g_pool;
    g_pool = node;
}

void CVariableList::LinkNode(VariableNode* node) {
    VariableNode** head = &m_buckets[node->id & (kVariableBuckets - 1)];
    node->next = *head;
    *head = node;
    node->prevAdded = m_newest;
    m_newest = node;
    ++m_count;
}

VariableNode* CVariableList::CreateNode(int32_t id) {
    VariableNode* node = TakeNode(id);
    LinkNode(node);
    return node;
}

void CVariableList::Unlink(VariableNode* node) {
    VariableNode** link = &m_buckets[node->id & (kVariableBuckets - 1)];
    while (*link != node) link = &(*link)->next;
    *link = node->next;
    link = &m_newest;
    while (*link != node) link = &(*link)->prevAdded;
    *link = node->prevAdded;
    --m_count;
}

bool CVariableList::Get(int32_t id, int32_t index, ScriptValue* out) {
    ArrayAccessReport.failed = 0;
    const VariableNode* node = Find(id);
    if (node == nullptr) {
        *out = ScriptValue_Zero();
        if (!g_unsetIsError) return true;
        out->real = kUnsetVariableReal;
        return false;
    }
    if (index == 0) {
        CopyOut(out, &node->value);
        return true;
    }
    int32_t row, column;
    Variable_SplitIndex(index, &row, &column);
    if (row >= 0 && row < node->rowCount && column >= 0 && column < node->rows[row].length) {
        CopyOut(out, &node->rows[row].cells[column]);
        return true;
    }
    bool rowExists = row >= 0 && row < node->rowCount;
    ReportOutside(row, column, node->rowCount, rowExists ? node->rows[row].length : -1);
    *out = ScriptValue_Zero();
    return false;
}

void CVariableList::Set(int32_t id, int32_t index, const ScriptValue* value) {
    ScriptValue* element = Place(id, index);
    if (element != nullptr) StoreValue(element, value);
}

ScriptValue* CVariableList::Place(int32_t id, int32_t index) {
    ArrayAccessReport.failed = 0;
    VariableNode* node = Find(id);
    if (node == nullptr) node = CreateNode(id);
    if (index == 0) return &node->value;
    int32_t row, column;
    Variable_SplitIndex(index, &row, &column);
    if (row < 0 || column < 0) {
        bool rowExists = row >= 0 && row < node->rowCount;
        ReportOutside(row, column, node->rowCount, rowExists ? node->rows[row].length : -1);
        return nullptr;
    }
    if (row >= node->rowCount) GrowRows(node, row + 1);
    VariableRow* cells = &node->rows[row];
    if (column == cells->length && column < cells->capacity) {
        // The next cell of a row with room: what GrowRow would do for it.
        cells->cells[column] = ScriptValue_Zero();
        cells->length = column + 1;
    } else if (column >= cells->length) {
        GrowRow(cells, column + 1);
    }
    return &cells->cells[column];
}

void CVariableList::Declare(int32_t id) {
    if (Find(id) == nullptr) CreateNode(id);
}

void CVariableList::Clear() {
    // Bucket by bucket rather than along the added-chain: the bucket heads
    // are known at once, so the nodes' (scattered) memory is fetched in
    // parallel instead of one node after the other.
    if (m_count > 0) {
        for (VariableNode*& head : m_buckets) {
            VariableNode* node = head;
            while (node != nullptr) {
                VariableNode* next = node->next;
                ReleaseNode(node);
                node = next;
            }
            head = nullptr;
        }
    }
    m_newest = nullptr;
    m_count = 0;
}

void CVariableList::CopyFrom(const CVariableList* other) {
    if (other == this) return;
    Clear();
    other->ForEachNode([this](const VariableNode* source) {
        VariableNode* node = TakeNode(source->id);
        CopyOut(&node->value, &source->value);
        if (source->rowCount > 0) GrowRows(node, source->rowCount);
        for (int32_t r = 0; r < source->rowCount; ++r) {
            const VariableRow& from = source->rows[r];
            if (from.length > 0) GrowRow(&node->rows[r], from.length);
            for (int32_t c = 0; c < from.length; ++c) CopyOut(&node->rows[r].cells[c], &from.cells[c]);
        }
        LinkNode(node);
    });
}

void CVariableList::Save(CStream* stream) const {
    // The nodes lie wherever the pool found them: asking for all the first
    // nodes of the buckets at once lets their fetches overlap instead of
    // each write waiting for its node in turn.
    for (VariableNode* head : m_buckets)
        if (head != nullptr) __builtin_prefetch(head);
    stream->WriteInteger(kVariableListVersion);
    stream->WriteInteger(m_count);
    ForEachNode([stream](const VariableNode* node) {
        stream->WriteInteger(node->id);
        WriteValue(stream, &node->value);
        stream->WriteInteger(node->rowCount);
        for (int32_t r = 0; r < node->rowCount; ++r) {
            const VariableRow& row = node->rows[r];
            stream->WriteInteger(row.length);
            for (int32_t c = 0; c < row.length; ++c) WriteValue(stream, &row.cells[c]);
        }
    });
}

void CVariableList::Load(CStream* stream) {
    // The banner and the dump of every variable read go to the console in
    // one write: a saved game holds a list for every instance.
    static std::string text;  // kept: main thread only, and its room is reused by the next list
    text.assign(kLoadBannerLength, '!');
    text.push_back('\n');
    LoadVariables(stream, &text);
    dbg_csol.Write(text.data(), text.size());
}

void CVariableList::LoadVariables(CStream* stream, std::string* dump) {
    int32_t version = stream->ReadInteger();
    if (version != kVariableListVersion && version != kVariableListVersionOld &&
        version != kVariableListVersionFlat)
        return;
    int32_t count = stream->ReadInteger();
    for (int32_t i = 0; i < count && !stream->Failed(); ++i) {
        VariableNode* node = TakeNode(stream->ReadInteger());
        ReadValue(stream, &node->value);
        bool ok = version == kVariableListVersionFlat ? ReadFlatRows(stream, node) : ReadRows(stream, node);
        // A damaged stream (negative id, impossible length) ends the load;
        // what was read intact stays.
        if (!ok || stream->Failed() || node->id < 0) {
            ReleaseNode(node);
            return;
        }
        AppendNode(dump, node);
        VariableNode* old = Find(node->id);
        if (old != nullptr) {
            Unlink(old);
            ReleaseNode(old);
        }
        LinkNode(node);
    }
}

void CVariableList::DumpText(tagIConsole* output) const {
    std::string text;
    ForEachNode([output, &text](const VariableNode* node) {
        text.clear();
        AppendNode(&text, node);
        output->Output("%s", text.c_str());
    });
}
