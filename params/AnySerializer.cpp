/*
 * Saves and loads boost::any values as a text tag followed by a payload, and holds the archive
 * code for curves and images, which can be such payloads. Boost's serialize hook for boost::any
 * calls serializeAny, which builds the registry through init, finds an entry by type when saving
 * or by tag when loading, and lets that entry move the payload. A container payload that holds
 * further boost::any values comes back through the same hook, so nesting is plain recursion. The
 * registry is a static of one archive type and must exist before a type is added to it.
 */
#include "params/AnySerializer.h"

#include "base/StringUtils.h"
#include "params/BoundedArchive.h"

#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/set.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kt {

// One registry entry: the prototype's type identifies the values it writes.
template <class Archive, class T> class AnyWrapperSerializer : public AnyWrapperSerializerBase<Archive> {
public:
    AnyWrapperSerializer() : m_prototype(T()) {}

    // Both directions are virtual and so get compiled for either archive; if constexpr drops the
    // body that the archive cannot support.
    void doSave(Archive& archive, const boost::any& value) const override {
        if constexpr (Archive::is_saving::value) {
            // The cast throws boost::bad_any_cast on a type mismatch; serializeAny compares types
            // before it calls here.
            const T& v = boost::any_cast<const T&>(value);
            archive& v;
        } else {
            throw std::logic_error("AnyWrapperSerializer::doSave - not an output archive");
        }
    }

    void doLoad(Archive& archive, boost::any& value) override {
        if constexpr (Archive::is_loading::value) {
            // Loading into a local keeps the caller's value intact when the archive throws
            // halfway.
            T v;
            archive& v;
            value = std::move(v);
        } else {
            throw std::logic_error("AnyWrapperSerializer::doLoad - not an input archive");
        }
    }

    const std::type_info& type() const override { return m_prototype.type(); }

private:
    boost::any m_prototype;
};

template <class Archive>
boost::shared_ptr<SerializationTypesWrapper<Archive>> AnySerializer<Archive>::m_pAnySerializationTypes;

// Dereferences the registry, so init must have created it; adding a tag a second time replaces its
// entry.
template <class Archive>
template <class T>
void AnySerializer<Archive>::addSerializationType(const std::string& tag) {
    (*m_pAnySerializationTypes)[tag] =
        boost::shared_ptr<AnyWrapperSerializerBase<Archive>>(new AnyWrapperSerializer<Archive, T>());
}

template <class Archive> void AnySerializer<Archive>::init() {
    if (m_pAnySerializationTypes) return;
    // The map is created before the entries because addSerializationType writes into it.
    m_pAnySerializationTypes.reset(new SerializationTypesWrapper<Archive>());
    using kt::math::vec2;
    using kt::math::vec3;
    using kt::math::vec4;
    // The tags are stored in archives: renaming or removing one makes existing data that uses it
    // fail to load. Each type should have a single tag, because the writer takes the first match
    // in the map's alphabetical order.
    addSerializationType<bool>("bool");
    addSerializationType<float>("float");
    addSerializationType<double>("double");
    addSerializationType<int>("int");
    addSerializationType<long>("long");
    addSerializationType<std::size_t>("size_t");
    addSerializationType<std::string>("string");
    // The writer turns values under tags starting with "wstring" into narrow ones, but the entries
    // are still needed: they let the writer recognise the type and the reader accept such a tag.
    addSerializationType<std::wstring>("wstring");
    addSerializationType<std::vector<float>>("float_vector");
    addSerializationType<std::vector<std::vector<float>>>("float_vector_vector");
    addSerializationType<std::vector<int>>("int_vector");
    addSerializationType<std::vector<unsigned int>>("uint_vector");
    addSerializationType<std::vector<long>>("long_vector");
    addSerializationType<std::vector<unsigned long>>("ulong_vector");
    addSerializationType<std::set<int>>("int_set");
    addSerializationType<vec2<int>>("vec2i");
    addSerializationType<vec2<float>>("vec2f");
    addSerializationType<vec3<float>>("vec3f");
    addSerializationType<vec4<float>>("vec4f");
    addSerializationType<vec2<double>>("vec2d");
    addSerializationType<std::vector<vec2<double>>>("vec2d_vector");
    addSerializationType<vec3<double>>("vec3d");
    addSerializationType<vec4<double>>("vec4d");
    addSerializationType<std::pair<vec4<float>, float>>("vec4f_float_pair");
    addSerializationType<std::vector<kt::parameter_map_t>>("parameter_map_vector");
    addSerializationType<kt::parameter_map_t>("parameter_map");
    addSerializationType<std::vector<std::pair<std::string, std::string>>>("string_string_pair_vector");
    addSerializationType<std::vector<std::pair<std::wstring, std::string>>>("wstring_string_pair_vector");
    addSerializationType<std::vector<std::pair<std::wstring, std::wstring>>>("wstring_wstring_pair_vector");
    addSerializationType<std::vector<std::wstring>>("wstring_vector");
    addSerializationType<std::vector<std::string>>("string_vector");
    addSerializationType<std::set<std::string>>("string_set");
    addSerializationType<std::vector<double>>("double_vector");
    addSerializationType<std::vector<vec3<double>>>("vec3d_vector");
    addSerializationType<std::vector<std::vector<double>>>("double_vector_vector");
    addSerializationType<std::pair<std::string, float>>("string_float_pair");
    addSerializationType<std::pair<std::wstring, float>>("wstring_float_pair");
    // The keys here are wide strings, yet the tag starts with "string", so they are written wide
    // and no narrow twin is made.
    addSerializationType<std::vector<std::pair<std::wstring, boost::any>>>("string_any_pair_vector");
    addSerializationType<std::vector<boost::any>>("any_vector");
    addSerializationType<kt::numeric::InterpolationCurveBuilder<double>>("interpolation_curve_builder_d");
    addSerializationType<std::map<int, int>>("int_int_map");
    addSerializationType<kt::image::bmp_image>("bmp_image");
}

namespace {

std::string narrow(const std::wstring& text) {
    return kt::stdStringToUTF8(text);
}

// The narrow twin of a wide-string value, written in its place.
boost::any narrowTwin(const std::string& tag, const boost::any& value) {
    if (tag == "wstring") return narrow(boost::any_cast<const std::wstring&>(value));
    if (tag == "wstring_vector") {
        std::vector<std::string> out;
        for (const auto& s : boost::any_cast<const std::vector<std::wstring>&>(value))
            out.push_back(narrow(s));
        return out;
    }
    if (tag == "wstring_float_pair") {
        const auto& p = boost::any_cast<const std::pair<std::wstring, float>&>(value);
        return std::make_pair(narrow(p.first), p.second);
    }
    // The two remaining wide tags share one result type. A new tag starting with "wstring" needs
    // its own branch, or it ends in the last cast and throws.
    std::vector<std::pair<std::string, std::string>> out;
    if (tag == "wstring_string_pair_vector") {
        for (const auto& p : boost::any_cast<const std::vector<std::pair<std::wstring, std::string>>&>(value))
            out.emplace_back(narrow(p.first), p.second);
    } else {
        for (const auto& p :
             boost::any_cast<const std::vector<std::pair<std::wstring, std::wstring>>&>(value))
            out.emplace_back(narrow(p.first), narrow(p.second));
    }
    return out;
}

} // namespace

template <>
void AnySerializer<boost::archive::binary_oarchive>::serializeAny(boost::archive::binary_oarchive& archive,
                                                                  const boost::any& value) {
    init();
    if (value.empty()) {
        const std::string tag = "empty";
        archive& tag;
        return;
    }
    // The registry is keyed by tag, so finding an entry by type takes a linear scan.
    for (const auto& entry : *m_pAnySerializationTypes) {
        if (entry.second->type() != value.type()) continue;
        if (entry.first.compare(0, 7, "wstring") == 0) {
            // The twin's type is registered under a narrow tag, so this recursion goes one level:
            // a std::wstring is stored as "string" and loads as a std::string, not as a
            // std::wstring.
            serializeAny(archive, narrowTwin(entry.first, value));
            return;
        }
        archive& entry.first;
        // Only a bare double or float is replaced. A NaN inside a vector, pair or vec goes through
        // doSave unchanged.
        if (entry.first == "double" && std::isnan(boost::any_cast<double>(value))) {
            const double zero = 0.0;
            archive& zero;
        } else if (entry.first == "float" && std::isnan(boost::any_cast<float>(value))) {
            const float zero = 0.0f;
            archive& zero;
        } else {
            entry.second->doSave(archive, value);
        }
        return;
    }
    // No payload follows, so the value itself is lost, but the reader can carry on with the next
    // item.
    const std::string tag = "unknown";
    archive& tag;
}

template <>
void AnySerializer<kt::bounded_binary_iarchive>::serializeAny(kt::bounded_binary_iarchive& archive,
                                                              boost::any& value) {
    init();
    std::string tag;
    archive& tag;
    // Neither tag has a payload, so the archive already stands at the next item.
    if (tag == "empty" || tag == "unknown") return;
    const auto entry = m_pAnySerializationTypes->find(tag);
    // Without the type the value's length is unknown, so nothing after it could be read.
    if (entry == m_pAnySerializationTypes->end())
        throw std::runtime_error("AnySerializer - unknown type tag");
    entry->second->doLoad(archive, value);
}

template class AnySerializer<boost::archive::binary_oarchive>;
template class AnySerializer<kt::bounded_binary_iarchive>;

} // namespace kt

namespace boost {
namespace serialization {

// The cast selects the writer overload. A plain boost::any& would pick the reader overload, which
// has no definition for the output archive.
template <class Archive> void serialize(Archive& archive, boost::any& value, const unsigned int) {
    if constexpr (Archive::is_saving::value)
        kt::AnySerializer<Archive>::serializeAny(archive, static_cast<const boost::any&>(value));
    else
        kt::AnySerializer<Archive>::serializeAny(archive, value);
}

// The header only declares this template, so other sources link against these two instances.
template void serialize(boost::archive::binary_oarchive&, boost::any&, const unsigned int);
template void serialize(kt::bounded_binary_iarchive&, boost::any&, const unsigned int);

} // namespace serialization
} // namespace boost

namespace kt {
namespace numeric {

template <class T>
template <class Archive>
void InterpolationCurveBuilder<T>::key_t::serialize(Archive& archive, const unsigned int) {
    // One function serves both directions, so the order of these lines is the stored layout; the
    // same holds for the curve below.
    archive& time;
    archive& value;
    archive& in_tangent_type;
    archive& out_tangent_type;
    archive& in_angle;
    archive& in_weight;
    archive& out_angle;
    archive& out_weight;
}

template <class T>
template <class Archive>
void InterpolationCurveBuilder<T>::serialize(Archive& archive, const unsigned int) {
    archive& keys;
    archive& weighted;
    archive& pre_infinity;
    archive& post_infinity;
}

template void InterpolationCurveBuilder<double>::serialize(boost::archive::binary_oarchive&,
                                                           const unsigned int);
template void InterpolationCurveBuilder<double>::serialize(kt::bounded_binary_iarchive&, const unsigned int);

} // namespace numeric

namespace image {

// Saving writes the class version set in the header, 2, with compressed pixels preceded by their
// unpacked size. Loading also takes versions 0 and 1, where the pixels are stored as a plain
// vector.
template <class Archive> void bmp_image::serialize(Archive& archive, const unsigned int version) {
    if (version > 2) throw std::runtime_error("Obsolete software");
    if constexpr (Archive::is_saving::value) {
        // The size is stored as an unsigned int, so a larger buffer is refused before the cast
        // could cut it short.
        if (bits.size() > std::numeric_limits<unsigned int>::max())
            throw std::runtime_error("bmp_image::serialize - image too large");
        // Format and type are stored as 32-bit integers, whatever the width of their enums.
        const int32_t f = format, t = type;
        const unsigned int size = static_cast<unsigned int>(bits.size());
        std::vector<unsigned char> compressed;
        compressBits(bits, compressed);
        archive& width;
        archive& height;
        archive& f;
        archive& t;
        archive& size;
        archive& compressed;
    } else {
        // Everything is read into locals and assigned at the end, so a failed load leaves the
        // image as it was.
        int w = 0, h = 0;
        int32_t f = 0, t = 0;
        archive& w;
        archive& h;
        archive& f;
        archive& t;
        // The ranges are checked first because negative sizes would turn huge in the size_t
        // product below, and the casts to the enums rely on them too.
        if (w < 0 || h < 0 || f < FORMAT_NONE || f > FORMAT_GRAY || t < TYPE_NONE || t > TYPE_FLOAT)
            throw std::runtime_error("bmp_image::serialize - damaged image header");
        // Width times height times components times bytes per component: a 4 by 2 image with 3
        // components of 1 byte needs 24 bytes, and any other stored size is refused.
        const size_t expected = static_cast<size_t>(w) * static_cast<size_t>(h) *
                                static_cast<size_t>(format_to_num_components(f)) *
                                static_cast<size_t>(type_to_component_size(t));
        std::vector<unsigned char> pixels;
        if (version == 2) {
            unsigned int size = 0;
            std::vector<unsigned char> compressed;
            archive& size;
            // The size must be the image's own before anything is allocated for it.
            if (size != expected || size > loadLimit())
                throw std::runtime_error("bmp_image::serialize - damaged pixel data");
            archive& compressed;
            // The buffer gets its full size before unpacking, and a false result from
            // uncompressBits rejects the image.
            pixels.assign(size, 0);
            if (!uncompressBits(compressed, pixels))
                throw std::runtime_error("bmp_image::serialize - damaged pixel data");
        } else {
            // The vector reader checks the count against the stream, and the comparison below ties
            // it to the header.
            archive& pixels;
            if (pixels.size() != expected)
                throw std::runtime_error("bmp_image::serialize - damaged pixel data");
        }
        width = w;
        height = h;
        format = static_cast<Format>(f);
        type = static_cast<Type>(t);
        bits.swap(pixels);
    }
}

template void bmp_image::serialize(boost::archive::binary_oarchive&, const unsigned int);
template void bmp_image::serialize(kt::bounded_binary_iarchive&, const unsigned int);

} // namespace image
} // namespace kt
