#pragma once
// A non-owning view over a list of parameter maps held either as std::vector<parameter_map_t> or as
// std::vector<boost::any> whose elements hold maps, with an optional index window. Every descriptor
// utility and the parameter panels go through it, whatever form the list has.

#include "params/ParameterMap.h"

#include <vector>

namespace kt {

class ParameterMapVector {
public:
    ParameterMapVector() = default;
    ParameterMapVector(std::vector<parameter_map_t>& maps) : m_maps(&maps) {}
    // Views of const lists still allow changes through them (read-only marking edits sub-descriptors).
    ParameterMapVector(const std::vector<parameter_map_t>& maps)
        : m_maps(const_cast<std::vector<parameter_map_t>*>(&maps)) {}
    ParameterMapVector(std::vector<boost::any>& anys) : m_anys(&anys) {}
    ParameterMapVector(const std::vector<boost::any>& anys)
        : m_anys(const_cast<std::vector<boost::any>*>(&anys)) {}
    // The list held under `key` in `map`; unbound when absent or of another type.
    ParameterMapVector(const std::string& key, const parameter_map_t& map);
    // The list held by `value`; unbound when it holds neither form.
    explicit ParameterMapVector(const boost::any& value);

    // The i-th map of the view; the shared empty map for an unbound view or an element that holds no
    // map. There is no range test: callers index within 0 .. size() - 1.
    parameter_map_t& get(int i) const;
    parameter_map_t& operator[](int i) const { return get(i); }

    int size() const;
    int internalSize() const;
    bool empty() const { return size() == 0; }
    bool valid() const { return m_maps || m_anys; }

    // The whole viewed vector for the first form; for the second form a copy into a shared vector that
    // the next such conversion overwrites.
    operator const std::vector<parameter_map_t>&() const;

    void append(const ParameterMapVector& other) const;
    // At `pos` of the viewed vector when 0 <= pos <= size(), otherwise at the end.
    void insert(const parameter_map_t& map, int pos) const;
    void erase(unsigned long pos) const;
    void setRange(int begin, int end);

    bool isMapVector() const { return m_maps != nullptr; }
    bool isAnyVector() const { return m_anys != nullptr; }
    // The viewed list, for identity tests (which list a view is bound to).
    const void* list() const {
        return m_maps ? static_cast<const void*>(m_maps) : static_cast<const void*>(m_anys);
    }

    static parameter_map_t m_emptyParameterMap;
    static std::vector<parameter_map_t> m_tempMapVec;

private:
    bool windowHolds() const;

    std::vector<parameter_map_t>* m_maps = nullptr;
    std::vector<boost::any>* m_anys = nullptr;
    int m_begin = -1;
    int m_end = -1;
};

} // namespace kt
