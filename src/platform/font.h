#pragma once
// The system font of the platform layer (`IZZFont` / `TFont`): a face name, a
// size, a height and style bits, and a handle to the system's font object.
//
// This platform has no system font objects that the drawing code could use
// (text is drawn from the game's own font sheets), so the handle is always
// null here; the fields are kept and behave as on a platform that has one.
#include <cstdint>

// Style bits.
constexpr int32_t kFontBold = 1;
constexpr int32_t kFontItalic = 2;
constexpr int32_t kFontUnderline = 4;
constexpr int32_t kFontStrikeOut = 8;

using FontHandle = void*;

struct IZZFont {
    virtual ~IZZFont() = default;
    virtual int32_t GetSize() const = 0;
    virtual void SetSize(int32_t size) = 0;
    // A new memory-manager copy of the face name (null when there is none).
    virtual char* GetName() const = 0;
    virtual void SetName(const char* name) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual void SetStyle(int32_t style) = 0;
    virtual int32_t GetStyle() const = 0;
    virtual void Assign(const IZZFont* other) = 0;
    virtual FontHandle GetHandle() const = 0;
};

class TFont : public IZZFont {
public:
    TFont() = default;
    ~TFont() override;
    TFont(const TFont&) = delete;
    TFont& operator=(const TFont&) = delete;

    int32_t GetSize() const override { return m_size; }
    void SetSize(int32_t size) override;
    char* GetName() const override;
    void SetName(const char* name) override;
    int32_t GetHeight() const override { return m_height; }
    void SetHeight(int32_t height) override;
    void SetStyle(int32_t style) override;
    int32_t GetStyle() const override { return m_style; }
    void Assign(const IZZFont* other) override;
    FontHandle GetHandle() const override { return m_handle; }

    // The weight a font object would be made with: 700 bold, else 400.
    int32_t Weight() const { return (m_style & kFontBold) != 0 ? 700 : 400; }

private:
    // Every change makes the font object again from the fields.
    void Remake();
    void ReleaseHandle();

    int32_t m_size = 0;
    char* m_name = nullptr;  // owned face name
    int32_t m_height = 0;    // the height the font object is asked for
    int32_t m_style = 0;     // kFont* bits
    [[maybe_unused]] int32_t m_reserved = 0;
    FontHandle m_handle = nullptr;  // always null on this platform
};
