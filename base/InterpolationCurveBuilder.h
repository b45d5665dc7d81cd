#pragma once

#include <vector>

namespace kt {
namespace numeric {

// The keys of an interpolation curve as an editor builds them. The system stores and restores builders
// as values; it evaluates no curve, and the integer kinds are kept as they were given.
template <class T> class InterpolationCurveBuilder {
public:
    struct key_t {
        T time = T();
        T value = T();
        int in_tangent_type = 0;
        int out_tangent_type = 0;
        T in_angle = T();
        T in_weight = T();
        T out_angle = T();
        T out_weight = T();

        bool operator==(const key_t& o) const {
            return time == o.time && value == o.value && in_tangent_type == o.in_tangent_type &&
                   out_tangent_type == o.out_tangent_type && in_angle == o.in_angle &&
                   in_weight == o.in_weight && out_angle == o.out_angle && out_weight == o.out_weight;
        }

        template <class Archive> void serialize(Archive& archive, const unsigned int version);
    };

    std::vector<key_t> keys;
    bool weighted = false;
    int pre_infinity = 0;
    int post_infinity = 0;

    bool operator==(const InterpolationCurveBuilder& o) const {
        return keys == o.keys && weighted == o.weighted && pre_infinity == o.pre_infinity &&
               post_infinity == o.post_infinity;
    }

    template <class Archive> void serialize(Archive& archive, const unsigned int version);
};

} // namespace numeric
} // namespace kt
