#include "platform/font.h"

#include <cstring>

#include "foundation/memory_manager.h"

namespace {

char* CopyName(const char* name) {
    if (name == nullptr) return nullptr;
    size_t length = strlen(name);
    char* copy = static_cast<char*>(MEM_ALLOC(length + 1));
    memcpy(copy, name, length + 1);
    return copy;
}

}  // namespace

TFont::~TFont() {
    ReleaseHandle();
    if (m_name != nullptr) MEM_FREE(m_name);
}

void TFont::ReleaseHandle() { m_handle = nullptr; }

// There is no system font object to make here; the old one (none) is let go
// so that the handle never names a font of other fields.
void TFont::Remake() { ReleaseHandle(); }

void TFont::SetSize(int32_t size) {
    m_size = size;
    Remake();
}

char* TFont::GetName() const { return CopyName(m_name); }

void TFont::SetName(const char* name) {
    char* copy = CopyName(name);
    if (m_name != nullptr) MEM_FREE(m_name);
    m_name = copy;
    Remake();
}

void TFont::SetHeight(int32_t height) {
    m_height = height;
    Remake();
}

void TFont::SetStyle(int32_t style) {
    m_style = style;
    Remake();
}

void TFont::Assign(const IZZFont* other) {
    if (other == nullptr || other == this) return;
    m_size = other->GetSize();
    m_height = other->GetHeight();
    m_style = other->GetStyle();
    char* name = other->GetName();
    if (m_name != nullptr) MEM_FREE(m_name);
    m_name = name;
    Remake();
}
