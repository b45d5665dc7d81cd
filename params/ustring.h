#pragma once
// Unique strings: one pointer to an interned, NUL-terminated text. Equal texts share one pointer, so
// equality, ordering and hashing work on the pointer alone (identity order, not alphabetical).

#include <cstddef>
#include <functional>
#include <set>
#include <string>

namespace iface {

class ustring {
public:
    ustring() : m_text(make_unique("")) {}
    ustring(const char* text) : m_text(make_unique(text)) {}
    ustring(const std::string& text) : m_text(make_unique(text.c_str())) {}

    const char* c_str() const { return m_text; }
    std::string str() const { return m_text; }

    bool operator==(const ustring& o) const { return m_text == o.m_text; }
    bool operator!=(const ustring& o) const { return m_text != o.m_text; }
    bool operator<(const ustring& o) const { return std::less<const char*>()(m_text, o.m_text); }

    // The table's copy of `text` (up to its first NUL), inserted on first use; valid for the process.
    static const char* make_unique(const char* text);
    std::set<std::string>& table() const;

private:
    const char* m_text;
};

} // namespace iface

namespace std {
template <> struct hash<iface::ustring> {
    size_t operator()(const iface::ustring& s) const { return hash<const char*>()(s.c_str()); }
};
} // namespace std
