#pragma once
// Ini files: a text of "[section]" headers and "name=value" lines read into
// lists of sections and keys; changes are written back, with CR LF line ends,
// into the save folder.  The file is looked for in the save folder first, then
// in the program folder.
//
// Text read:
//   - blanks are space, tab, CR and LF; '#' or ';' where blanks are skipped
//     starts a comment to the end of the line; a UTF-8 byte-order mark is skipped;
//   - "[name]" starts a section (the name is not trimmed); text before the
//     first '[' is skipped;
//   - "name = value": the name loses trailing blanks; a value that starts with
//     '"' or '\'' runs to the matching quote or the end of the line, any other
//     value to the first '#', ';' or line end; trailing spaces and tabs go in
//     both cases; a key without a value is not stored.
// Lists keep the newest node at the head, both when reading and when adding,
// so lookups find the last of duplicate sections or keys read, and a file
// written back holds its sections and keys in reverse order.
//
// A damaged file reads as far as it can: a line without '=' is dropped, an
// unterminated header or quote ends at its line end.
#include <cstdint>

struct IniKey {
    IniKey* next;
    char* name;   // owned
    char* value;  // owned
};

struct IniSection {
    IniSection* next;
    IniKey* keys;  // head of the key list
    char* name;    // owned
};

class IniFile {
public:
    IniFile() = default;
    ~IniFile() { Close(); }
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Empties the object, keeps a copy of the name and reads the file (save
    // folder, else program folder).  With show set, an existing file's text
    // goes to the debug console first.  False when there is no file.
    bool Open(const char* name, bool show);
    // Empties the object, keeps a copy of the name and reads the given text
    // instead of a file (the text is not kept).
    bool OpenFromText(const char* name, const char* text, int32_t length);

    IniSection* FindSection(const char* name) const;
    IniKey* FindKey(const IniSection* section, const char* key) const;

    // The stored value (the object's own string: callers copy it) or the default.
    const char* ReadString(const char* section, const char* key, const char* defaultValue) const;
    int32_t ReadInt(const char* section, const char* key, int32_t defaultValue) const;
    float ReadReal(const char* section, const char* key, float defaultValue) const;

    // Sets a value, creating the section and the key as needed.  The command
    // "SYSTEM_COMMAND" / "INI_FILE_FLUSH" = "NOW" saves at once instead (its
    // result is the save's); other keys of "SYSTEM_COMMAND" do nothing.
    // False for a null section or key.  The key keeps the value as the file
    // will give it back (see StoredValue in ini.cpp): line breaks become
    // spaces and trailing spaces and tabs go; a value the file cannot hold
    // at all (nothing left) removes the key.
    bool WriteKey(const char* section, const char* key, const char* value);
    // False when not found; dirty only when something was removed.
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);

    // Writes the text into the save folder when something changed.  True when
    // nothing needed writing or the write succeeded; a failed write leaves the
    // object dirty so that a later Save tries again.
    bool Save();
    // The text that Save writes (CR LF line ends) in a new memory-manager
    // block, NUL-terminated; `length` receives its length without the NUL.
    char* BuildText(int32_t* length) const;

    // Frees everything (it does not save).
    void Close();

    bool IsDirty() const { return m_dirty != 0; }
    const char* FileName() const { return m_fileName; }
    IniSection* Sections() const { return m_sections; }

private:
    bool Parse();
    bool ParseHeader(IniSection** out);
    bool ParseKeyLine(IniKey** out);
    void SkipBlanks();
    void SkipToLineEnd();
    bool AtEnd() const { return m_position >= m_length; }
    uint8_t Peek() const { return m_text[m_position]; }
    char* TakeName(int32_t start, int32_t end) const;
    char* ParseValue();

    char* m_fileName = nullptr;     // owned copy of the name given to Open
    int32_t m_length = 0;           // length of the text being parsed
    IniSection* m_sections = nullptr;
    int32_t m_position = 0;         // parse position in the text
    const uint8_t* m_text = nullptr;  // the text, only while parsing
    int32_t m_line = 0;             // line counter of the parser
    uint8_t m_dirty = 0;            // 1 after a change not yet written
};

// Truncation toward zero; NaN and values outside the i32 range give
// INT32_MIN (the x86 "integer indefinite"), never undefined behaviour.
int32_t Real_ToInt(double value);
// 1-based position of the first needle in haystack; 0 when absent or either is null.
int32_t String_PosFrom(const char* needle, const char* haystack);
