#include "foundation/ini.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/confined_file.h"
#include "foundation/console.h"
#include "foundation/file_system.h"
#include "foundation/memory_manager.h"

namespace {

// The command that saves a file at once from a script: WriteKey of this
// section and key with this value.
constexpr const char* kCommandSection = "SYSTEM_COMMAND";
constexpr const char* kFlushKey = "INI_FILE_FLUSH";
constexpr const char* kFlushValue = "NOW";

constexpr uint8_t kByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

bool IsLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }
bool IsSpaceOrTab(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsBlank(uint8_t c) { return IsSpaceOrTab(c) || IsLineEnd(c); }
bool IsComment(uint8_t c) { return c == '#' || c == ';'; }

void FreeKeys(IniKey* key) {
    while (key != nullptr) {
        IniKey* next = key->next;
        MEM_FREE(key->name);
        MEM_FREE(key->value);
        delete key;
        key = next;
    }
}

void FreeSection(IniSection* section) {
    FreeKeys(section->keys);
    MEM_FREE(section->name);
    delete section;
}

// A name as it can be written: line breaks (and the character that would end
// it early) become spaces, so that a name can never start a line of its own.
std::string WritableName(const char* name, char terminator) {
    std::string text(name);
    for (char& c : text)
        if (IsLineEnd(static_cast<uint8_t>(c)) || c == terminator) c = ' ';
    return text;
}

// A line break cannot live in a one-line value: it becomes a space, so that
// the rest of the value can never be read as a key or a section of its own.
std::string OneLine(const char* value) {
    std::string text(value);
    for (char& c : text)
        if (IsLineEnd(static_cast<uint8_t>(c))) c = ' ';
    return text;
}

// The reader takes a value as it stands unless it has comment characters,
// leading blanks or a leading quote; such a value is written quoted.
bool NeedsQuotes(const std::string& text) {
    return text.find_first_of("#;") != std::string::npos ||
           (!text.empty() && (IsSpaceOrTab(text[0]) || text[0] == '"' || text[0] == '\''));
}

bool HasBothQuotes(const std::string& text) {
    return text.find('"') != std::string::npos && text.find('\'') != std::string::npos;
}

// How a value is written: quoted with a quote character it does not hold.
std::string WritableValue(const char* value) {
    std::string text = OneLine(value);
    if (!NeedsQuotes(text)) return text;
    char quote = text.find('"') == std::string::npos || HasBothQuotes(text) ? '"' : '\'';
    return quote + text + quote;
}

// The value that the file gives back for `value` once written and read again,
// which is what a key keeps, so that a game reads the same before and after
// its ini file is saved and opened again.  The format cannot hold trailing
// spaces or tabs (the reader drops them, inside quotes too), a line break,
// nor a value needing quotes that holds both quote characters (it ends at
// its first '"'); an empty result is a value the file cannot hold at all.
std::string StoredValue(const char* value) {
    std::string text = OneLine(value);
    if (NeedsQuotes(text) && HasBothQuotes(text)) text.resize(text.find('"'));
    while (!text.empty() && IsSpaceOrTab(static_cast<uint8_t>(text.back()))) text.pop_back();
    return text;
}

template <typename Node>
bool Unlink(Node** head, Node* target) {
    for (Node** link = head; *link != nullptr; link = &(*link)->next) {
        if (*link == target) {
            *link = target->next;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- Reading ---------------------------------------------------------------------

bool IniFile::Open(const char* name, bool show) {
    Close();
    if (name == nullptr) return false;
    m_fileName = File_CopyText(name);
    int32_t length = 0;
    uint8_t* text = LoadSave_ReadSaveThenBundleFile(name, &length);
    if (text == nullptr) return false;
    if (show) dbg_csol.Output("%s file contents: %.*s\n", name, static_cast<int>(length), reinterpret_cast<char*>(text));
    m_text = text;
    m_length = length;
    bool ok = Parse();
    MEM_FREE(text);
    return ok;
}

bool IniFile::OpenFromText(const char* name, const char* text, int32_t length) {
    Close();
    m_fileName = File_CopyText(name != nullptr ? name : "");
    if (text == nullptr || length < 0) return false;
    m_text = reinterpret_cast<const uint8_t*>(text);
    m_length = length;
    return Parse();
}

bool IniFile::Parse() {
    m_position = 0;
    m_line = 0;
    if (m_length >= 3 && memcmp(m_text, kByteOrderMark, sizeof kByteOrderMark) == 0) m_position = 3;
    IniSection* current = nullptr;
    // Text before the first header belongs to no section and is passed over.
    while (!AtEnd() && current == nullptr) {
        SkipBlanks();
        if (AtEnd()) break;
        if (Peek() == '[') ParseHeader(&current);
        else ++m_position;
    }
    while (!AtEnd()) {
        IniKey* key = nullptr;
        IniSection* section = nullptr;
        if (ParseKeyLine(&key)) {
            key->next = current->keys;
            current->keys = key;
        } else if (!AtEnd() && Peek() == '[') {
            ParseHeader(&section);
            current = section;
        }
    }
    m_text = nullptr;
    m_length = 0;
    return true;
}

void IniFile::SkipBlanks() {
    while (!AtEnd()) {
        uint8_t c = Peek();
        if (IsComment(c)) {
            SkipToLineEnd();
            continue;
        }
        if (!IsBlank(c)) return;
        if (c == '\n') ++m_line;
        ++m_position;
    }
}

void IniFile::SkipToLineEnd() {
    while (!AtEnd() && !IsLineEnd(Peek())) ++m_position;
}

char* IniFile::TakeName(int32_t start, int32_t end) const {
    return File_CopyRange(reinterpret_cast<const char*>(m_text + start), static_cast<size_t>(end - start));
}

// At '[': the name runs to ']'; a header missing its ']' ends at its line end.
bool IniFile::ParseHeader(IniSection** out) {
    ++m_position;
    int32_t start = m_position;
    while (!AtEnd() && Peek() != ']' && !IsLineEnd(Peek())) ++m_position;
    IniSection* section = new IniSection{m_sections, nullptr, TakeName(start, m_position)};
    if (!AtEnd() && Peek() == ']') ++m_position;
    m_sections = section;
    *out = section;
    return true;
}

// "name = value".  Always moves the position forward unless it stops at a
// header or the end, so the caller's loop cannot stall.  A line without '='
// is dropped whole: its text does not run into the name of the next line.
bool IniFile::ParseKeyLine(IniKey** out) {
    SkipBlanks();
    if (AtEnd() || Peek() == '[') return false;
    int32_t start = m_position;
    while (!AtEnd() && Peek() != '=' && !IsLineEnd(Peek())) ++m_position;
    if (AtEnd() || Peek() != '=') return false;
    int32_t end = m_position;
    while (end > start && (IsBlank(m_text[end - 1]) || IsComment(m_text[end - 1]))) --end;
    ++m_position;
    while (!AtEnd() && IsSpaceOrTab(Peek())) ++m_position;
    if (AtEnd() || IsLineEnd(Peek()) || IsComment(Peek())) {
        SkipToLineEnd();
        return false;
    }
    char* value = ParseValue();
    if (value == nullptr) return false;
    *out = new IniKey{nullptr, TakeName(start, end), value};
    return true;
}

// The value at the position (see the header); null when it is empty.
char* IniFile::ParseValue() {
    uint8_t quote = Peek();
    bool quoted = quote == '"' || quote == '\'';
    if (quoted) ++m_position;
    int32_t start = m_position;
    while (!AtEnd() && !IsLineEnd(Peek()) && (quoted ? Peek() != quote : !IsComment(Peek()))) ++m_position;
    int32_t end = m_position;
    if (quoted) SkipToLineEnd();
    while (end > start && IsSpaceOrTab(m_text[end - 1])) --end;
    return end > start ? TakeName(start, end) : nullptr;
}

// ---- Lookups ---------------------------------------------------------------------

IniSection* IniFile::FindSection(const char* name) const {
    if (name == nullptr) return nullptr;
    for (IniSection* section = m_sections; section != nullptr; section = section->next)
        if (strcmp(section->name, name) == 0) return section;
    return nullptr;
}

IniKey* IniFile::FindKey(const IniSection* section, const char* key) const {
    if (section == nullptr || key == nullptr) return nullptr;
    for (IniKey* node = section->keys; node != nullptr; node = node->next)
        if (strcmp(node->name, key) == 0) return node;
    return nullptr;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* defaultValue) const {
    IniKey* node = FindKey(FindSection(section), key);
    return node != nullptr ? node->value : defaultValue;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t defaultValue) const {
    const char* value = ReadString(section, key, nullptr);
    if (value == nullptr) return defaultValue;
    // As atoi, but a number beyond the i32 range is held at the limit
    // instead of being undefined.
    long long number = strtoll(value, nullptr, 10);
    if (number > INT32_MAX) return INT32_MAX;
    if (number < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(number);
}

float IniFile::ReadReal(const char* section, const char* key, float defaultValue) const {
    const char* value = ReadString(section, key, nullptr);
    if (value == nullptr) return defaultValue;
    double number = atof(value);
    // Beyond the single-precision range the conversion is undefined: infinity.
    if (number > FLT_MAX) return INFINITY;
    if (number < -FLT_MAX) return -INFINITY;
    return static_cast<float>(number);
}

// ---- Changes ---------------------------------------------------------------------

bool IniFile::WriteKey(const char* section, const char* key, const char* value) {
    m_dirty = 1;
    if (section != nullptr && strcmp(section, kCommandSection) == 0) {
        bool flush = key != nullptr && value != nullptr && strcmp(key, kFlushKey) == 0 && strcmp(value, kFlushValue) == 0;
        return flush ? Save() : true;
    }
    if (section == nullptr || key == nullptr) return false;
    IniSection* owner = FindSection(section);
    if (owner == nullptr) {
        owner = new IniSection{m_sections, nullptr, File_CopyText(section)};
        m_sections = owner;
    }
    IniKey* node = FindKey(owner, key);
    std::string stored = StoredValue(value != nullptr ? value : "");
    // A key whose value the file cannot hold is gone once the file is read
    // again (the reader drops a key without a value): it goes now.
    if (stored.empty()) {
        if (node != nullptr) DeleteKey(section, key);
        return true;
    }
    if (node == nullptr) {
        node = new IniKey{owner->keys, File_CopyText(key), nullptr};
        owner->keys = node;
    }
    if (node->value != nullptr) MEM_FREE(node->value);
    node->value = File_CopyText(stored.c_str());
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
    IniSection* owner = FindSection(section);
    IniKey* node = FindKey(owner, key);
    if (node == nullptr || !Unlink(&owner->keys, node)) return false;
    node->next = nullptr;
    FreeKeys(node);
    m_dirty = 1;
    return true;
}

bool IniFile::DeleteSection(const char* section) {
    IniSection* owner = FindSection(section);
    if (owner == nullptr || !Unlink(&m_sections, owner)) return false;
    FreeSection(owner);
    m_dirty = 1;
    return true;
}

// ---- Writing ---------------------------------------------------------------------

char* IniFile::BuildText(int32_t* length) const {
    std::string text;
    for (const IniSection* section = m_sections; section != nullptr; section = section->next) {
        text += "[" + WritableName(section->name, ']') + "]\r\n";
        for (const IniKey* key = section->keys; key != nullptr; key = key->next)
            text += WritableName(key->name, '=') + "=" + WritableValue(key->value) + "\r\n";
    }
    if (length != nullptr) *length = static_cast<int32_t>(text.size());
    return File_CopyRange(text.data(), text.size());
}

bool IniFile::Save() {
    if (m_dirty == 0) return true;
    if (m_fileName == nullptr) return false;
    int32_t length = 0;
    char* text = BuildText(&length);
    bool ok = LoadSave_WriteSaveFile(m_fileName, text, length);
    MEM_FREE(text);
    // A failed write keeps the changes pending, so a later Save tries again.
    if (ok) m_dirty = 0;
    return ok;
}

void IniFile::Close() {
    while (m_sections != nullptr) {
        IniSection* next = m_sections->next;
        FreeSection(m_sections);
        m_sections = next;
    }
    if (m_fileName != nullptr) MEM_FREE(m_fileName);
    m_fileName = nullptr;
    m_text = nullptr;
    m_length = 0;
    m_position = 0;
    m_line = 0;
    m_dirty = 0;
}

// ---- Helpers shared with other modules ------------------------------------------------

int32_t Real_ToInt(double value) {
    // The x86 conversion gives 0x80000000 for NaN and for values out of range.
    if (std::isnan(value) || value >= 2147483648.0 || value <= -2147483649.0) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t String_PosFrom(const char* needle, const char* haystack) {
    if (needle == nullptr || haystack == nullptr) return 0;
    const char* found = strstr(haystack, needle);
    return found != nullptr ? static_cast<int32_t>(found - haystack) + 1 : 0;
}
