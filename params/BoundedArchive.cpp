/*
 * Reads strings from a Boost binary archive without trusting their stored lengths. Each load reads
 * the length, lets checkClaim compare it with what remaining reports, and then fills the string
 * through loadInSteps.
 */
#include "params/BoundedArchive.h"

// The reader's own instances of Boost's binary archive templates, as Boost makes them for its archives.
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_binary_iarchive.ipp>
#include <boost/archive/impl/basic_binary_iprimitive.ipp>

namespace kt {

std::streamoff bounded_binary_iarchive::remaining() {
    const std::streamoff here = m_sb.pubseekoff(0, std::ios::cur, std::ios::in);
    if (here < 0) return -1;
    const std::streamoff end = m_sb.pubseekoff(0, std::ios::end, std::ios::in);
    // Measuring moves the read position, so failing to restore it is an error, not an unknown
    // length.
    const bool back = m_sb.pubseekpos(here, std::ios::in) == here;
    if (!back) throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
    return end < here ? -1 : end - here;
}

bool bounded_binary_iarchive::checkClaim(std::size_t count, std::size_t least) {
    const std::streamoff left = remaining();
    if (left < 0) return false;
    // Dividing avoids overflow in count times least: with 10 bytes left and 4 per value, 2 pass
    // and 3 throw.
    if (least > 0 && count > static_cast<std::size_t>(left) / least)
        throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error);
    return true;
}

void bounded_binary_iarchive::load(std::string& s) {
    std::size_t length = 0;
    load(length);
    const bool known = checkClaim(length, 1);
    s.clear();
    // Resizing may move the buffer, so each step asks for the pointer again. With the length
    // unknown, 100000 bytes arrive as 65536 and then 34464.
    loadInSteps(length, known, 1, [&s](std::size_t bytes) {
        s.resize(bytes);
        return &s[0];
    });
}

void bounded_binary_iarchive::load(std::wstring& s) {
    std::size_t length = 0;
    load(length);
    const bool known = checkClaim(length, sizeof(wchar_t));
    s.clear();
    // The stored length counts characters, while loadInSteps counts bytes.
    loadInSteps(length * sizeof(wchar_t), known, sizeof(wchar_t), [&s](std::size_t bytes) {
        s.resize(bytes / sizeof(wchar_t));
        return reinterpret_cast<char*>(&s[0]);
    });
}

} // namespace kt

namespace boost {
namespace archive {

template class detail::archive_serializer_map<kt::bounded_binary_iarchive>;
template class basic_binary_iprimitive<kt::bounded_binary_iarchive, std::istream::char_type,
                                       std::istream::traits_type>;
template class basic_binary_iarchive<kt::bounded_binary_iarchive>;
template class binary_iarchive_impl<kt::bounded_binary_iarchive, std::istream::char_type,
                                    std::istream::traits_type>;

} // namespace archive
} // namespace boost
