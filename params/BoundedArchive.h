#pragma once

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive_impl.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_free.hpp>
#include <boost/serialization/vector.hpp>

#include <algorithm>
#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace kt {

// The Boost binary archive reader for data from outside: the same format, but a string or a vector is
// never sized from the count the archive claims before that count is checked against the bytes the stream
// still holds. A stream that cannot tell its length is read in bounded steps, so memory follows the
// bytes actually read.
class bounded_binary_iarchive
    : public boost::archive::binary_iarchive_impl<bounded_binary_iarchive, std::istream::char_type,
                                                  std::istream::traits_type> {
    using base = boost::archive::binary_iarchive_impl<bounded_binary_iarchive, std::istream::char_type,
                                                      std::istream::traits_type>;
    friend class boost::archive::detail::interface_iarchive<bounded_binary_iarchive>;
    friend class boost::archive::basic_binary_iarchive<bounded_binary_iarchive>;
    friend class boost::archive::load_access;

public:
    explicit bounded_binary_iarchive(std::istream& is, unsigned int flags = 0) : base(is, flags) {
        init(flags);
    }
    explicit bounded_binary_iarchive(std::streambuf& sb, unsigned int flags = 0) : base(sb, flags) {
        init(flags);
    }

    // Throws the archive's input-stream error when count values of at least `least` bytes each cannot
    // be in the rest of the stream. False when the stream cannot tell how much it holds.
    bool checkClaim(std::size_t count, std::size_t least);
    // Reads `bytes` bytes of values of `unit` bytes into the buffer that grow(n) makes n bytes long: at
    // once when the claim was checked, else in steps, so that a false claim ends at the stream's end.
    template <class Grow> void loadInSteps(std::size_t bytes, bool known, std::size_t unit, Grow grow) {
        const std::size_t step =
            known ? bytes : std::max<std::size_t>(1, (std::size_t(1) << 16) / unit) * unit;
        for (std::size_t done = 0; done < bytes;) {
            const std::size_t n = std::min(step, bytes - done);
            load_binary(grow(done + n) + done, n);
            done += n;
        }
    }

    // The primitive reads; Boost's own template reads them through the most derived archive.
    using base::load;
    void load(std::string& s);
    void load(std::wstring& s);

private:
    // The bytes left in the stream, or -1 when it cannot tell.
    std::streamoff remaining();
};

// Vectors from a bounded archive: the element count is checked before the vector is sized. The format
// is the one Boost's own vector serialization reads.
template <class U, class Allocator>
void load(bounded_binary_iarchive& archive, std::vector<U, Allocator>& t, const unsigned int) {
    using namespace boost::serialization;
    const library_version_type library(archive.get_library_version());
    collection_size_type count;
    archive >> BOOST_SERIALIZATION_NVP(count);
    constexpr bool optimized = bounded_binary_iarchive::use_array_optimization::apply<U>::type::value;
    const std::size_t n = count;
    // Every element takes a byte at least; an array of plain values takes exactly its size.
    const bool known = archive.checkClaim(n, optimized ? sizeof(U) : 1);
    if constexpr (optimized) {
        unsigned int itemVersion = 0;
        if (BOOST_SERIALIZATION_VECTOR_VERSIONED(library)) archive >> BOOST_SERIALIZATION_NVP(itemVersion);
        t.clear();
        archive.loadInSteps(n * sizeof(U), known, sizeof(U), [&t](std::size_t bytes) {
            t.resize(bytes / sizeof(U));
            return reinterpret_cast<char*>(t.data());
        });
    } else {
        item_version_type itemVersion(0);
        if (library_version_type(3) < library) archive >> BOOST_SERIALIZATION_NVP(itemVersion);
        t.clear();
        // With the count checked the elements never move while they are read, as Boost's own reader keeps
        // them; otherwise the vector grows as elements arrive.
        t.reserve(known ? n : std::min<std::size_t>(n, 1024));
        for (std::size_t i = 0; i < n; ++i) {
            t.emplace_back();
            archive >> boost::serialization::make_nvp("item", t.back());
        }
    }
}

} // namespace kt

BOOST_SERIALIZATION_REGISTER_ARCHIVE(kt::bounded_binary_iarchive)
BOOST_SERIALIZATION_USE_ARRAY_OPTIMIZATION(kt::bounded_binary_iarchive)
