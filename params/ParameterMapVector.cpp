/*
 * Binds a view to one of two list forms and reads or edits that list in place, so changes reach
 * the owner's data. At most one list pointer is set and the methods branch on it; with neither
 * set, sizes are zero and edits do nothing. setRange narrows what size and get expose, and bounds
 * of -1 mean no window. The vector conversion and append read elements through get.
 */
#include "params/ParameterMapVector.h"

#include <algorithm>

namespace kt {

parameter_map_t ParameterMapVector::m_emptyParameterMap;
std::vector<parameter_map_t> ParameterMapVector::m_tempMapVec;

ParameterMapVector::ParameterMapVector(const std::string& key, const parameter_map_t& map) {
    const std::vector<parameter_map_t>* maps = nullptr;
    const std::vector<boost::any>* anys = nullptr;
    // The pointer argument selects the overload that binds to the held list without copying, so
    // the view dangles once that entry is replaced or erased.
    if (get_param(key.c_str(), map, maps))
        m_maps = const_cast<std::vector<parameter_map_t>*>(maps);
    else if (get_param(key.c_str(), map, anys))
        m_anys = const_cast<std::vector<boost::any>*>(anys);
}

ParameterMapVector::ParameterMapVector(const boost::any& value) {
    if (const auto* maps = boost::any_cast<std::vector<parameter_map_t>>(&value))
        m_maps = const_cast<std::vector<parameter_map_t>*>(maps);
    else if (const auto* anys = boost::any_cast<std::vector<boost::any>>(&value))
        m_anys = const_cast<std::vector<boost::any>*>(anys);
}

int ParameterMapVector::internalSize() const {
    if (m_maps) return static_cast<int>(m_maps->size());
    if (m_anys) return static_cast<int>(m_anys->size());
    return 0;
}

bool ParameterMapVector::windowHolds() const {
    return m_begin != -1 && m_end != -1 && m_begin <= internalSize();
}

// A window is kept within the list even when the list shrank after setRange.
int ParameterMapVector::size() const {
    // A window of 2 to 6 over a list that shrank to 5 entries gives min(6, 5) - 2 = 3.
    return windowHolds() ? std::max(0, std::min(m_end, internalSize()) - m_begin) : internalSize();
}

parameter_map_t& ParameterMapVector::get(int i) const {
    // Indexes count from the window's start: with a window beginning at 2, get(1) reads list entry
    // 3.
    const int offset = (m_begin != -1 && m_end != -1 && m_begin < internalSize()) ? m_begin : 0;
    const size_t index = static_cast<size_t>(i + offset);
    if (m_maps) return (*m_maps)[index];
    if (m_anys) {
        if (auto* map = boost::any_cast<parameter_map_t>(&(*m_anys)[index])) return *map;
    }
    return m_emptyParameterMap;
}

ParameterMapVector::operator const std::vector<parameter_map_t>&() const {
    if (m_maps) return *m_maps;
    const int n = size();
    m_tempMapVec.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        m_tempMapVec[static_cast<size_t>(i)] = get(i);
    return m_tempMapVec;
}

void ParameterMapVector::append(const ParameterMapVector& other) const {
    if (!valid()) return;
    // Reads through the other view's window but adds at the end of this whole list. This view's
    // own bounds stay put, so with a window set the new maps can lie outside size().
    for (int i = 0; i < other.size(); ++i) {
        if (m_maps)
            m_maps->push_back(other.get(i));
        else
            m_anys->push_back(boost::any(other.get(i)));
    }
}

void ParameterMapVector::insert(const parameter_map_t& map, int pos) const {
    const int n = size();
    const size_t at = static_cast<size_t>((pos >= 0 && pos <= n) ? pos : n);
    if (m_maps)
        m_maps->insert(m_maps->begin() + static_cast<long>(std::min(at, m_maps->size())), map);
    else if (m_anys)
        m_anys->insert(m_anys->begin() + static_cast<long>(std::min(at, m_anys->size())), boost::any(map));
}

void ParameterMapVector::erase(unsigned long pos) const {
    long last;
    if (windowHolds()) {
        if (m_begin == m_end) return;
        last = m_end - m_begin - 1;
    } else {
        // Leaving early keeps last from becoming -1, which the unsigned cast below would turn into
        // a huge bound.
        if (internalSize() == 0) return;
        last = internalSize() - 1;
    }
    // A window can reach past a list that shrank after setRange; never erase past the end.
    if (pos > static_cast<unsigned long>(last) || pos >= static_cast<unsigned long>(internalSize())) return;
    if (m_maps)
        m_maps->erase(m_maps->begin() + static_cast<long>(pos));
    else if (m_anys)
        m_anys->erase(m_anys->begin() + static_cast<long>(pos));
}

void ParameterMapVector::setRange(int b, int e) {
    const int n = size();
    // On a 10-entry list with no window yet, setRange(-3, 50) is clamped to 0 and 10.
    const int begin = std::max(std::min(b, n), 0);
    const int m = (m_end != -1 && begin <= internalSize()) ? m_end - begin : internalSize();
    const int end = std::max(std::min(e, m), 0);
    m_begin = begin;
    m_end = end;
    // An empty or inverted range becomes 0, 0, which still counts as a window and gives size 0,
    // whereas -1 bounds would expose the whole list.
    if (m_begin >= m_end) m_begin = m_end = 0;
}

} // namespace kt
