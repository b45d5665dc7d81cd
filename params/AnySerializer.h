#pragma once

#include "base/InterpolationCurveBuilder.h"
#include "base/bmp_image.h"
#include "params/ParameterMap.h"

#include <boost/any.hpp>
#include <boost/serialization/version.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <typeinfo>

namespace boost {
namespace archive {
class binary_oarchive;
} // namespace archive
} // namespace boost

// Dynamically typed values in Boost binary archives: each boost::any is written as a short type tag and
// then its value, and read back by looking the tag up in a registry of the known value types. Containers
// of boost::any (parameter maps, vectors, pairs) nest to any depth. Values are written to Boost's
// binary_oarchive and read from kt::bounded_binary_iarchive (params/BoundedArchive.h), the same format read
// without trusting the sizes it claims; the archive types are instantiated in the library.
namespace kt {

class bounded_binary_iarchive;

template <class Archive> class AnyWrapperSerializerBase {
public:
    virtual ~AnyWrapperSerializerBase() = default;
    virtual void doSave(Archive& archive, const boost::any& value) const = 0;
    virtual void doLoad(Archive& archive, boost::any& value) = 0;
    virtual const std::type_info& type() const = 0;
};

template <class Archive>
class SerializationTypesWrapper
    : public std::map<std::string, boost::shared_ptr<AnyWrapperSerializerBase<Archive>>> {};

template <class Archive> class AnySerializer {
public:
    // Builds the registry on first use; both serializeAny forms call it.
    static void init();
    // Writer: the tag, then the value ("empty" and "unknown" stand alone; wide strings are written as
    // their UTF-8 twins; NaN under "double" or "float" is written as zero).
    static void serializeAny(Archive& archive, const boost::any& value);
    // Reader: replaces `value` only once a whole value has been read; "empty" and "unknown" leave it.
    // A tag outside the registry throws std::runtime_error, since the rest of the archive cannot be read.
    static void serializeAny(Archive& archive, boost::any& value);

    template <class T> static void addSerializationType(const std::string& tag);

    static boost::shared_ptr<SerializationTypesWrapper<Archive>> m_pAnySerializationTypes;
};

} // namespace kt

namespace boost {
namespace serialization {

// Sends every boost::any that Boost.Serialization meets through kt::AnySerializer.
template <class Archive> void serialize(Archive& archive, boost::any& value, const unsigned int version);

template <class Archive, class T> void serialize(Archive& archive, kt::math::vec2<T>& v, const unsigned int) {
    archive& v.x;
    archive& v.y;
}
template <class Archive, class T> void serialize(Archive& archive, kt::math::vec3<T>& v, const unsigned int) {
    archive& v.x;
    archive& v.y;
    archive& v.z;
}
template <class Archive, class T> void serialize(Archive& archive, kt::math::vec4<T>& v, const unsigned int) {
    archive& v.x;
    archive& v.y;
    archive& v.z;
    archive& v.w;
}

} // namespace serialization
} // namespace boost

BOOST_CLASS_VERSION(kt::image::bmp_image, 2)
