#pragma once

#include <cstdint>

namespace limnex {

// The additive lagged-Fibonacci generator behind the C library's rand() on glibc, owned by one evaluation
// so that no other code in the process can move it and the strokes do not depend on who else draws.
// seed(610) followed by next() gives the same numbers as srand(610) and rand() there.
class SketchRandom {
public:
    static constexpr int32_t kMax = 2147483647;

    explicit SketchRandom(uint32_t s = 1) { seed(s); }

    void seed(uint32_t s) {
        int32_t word = int32_t(s == 0 ? 1 : s);
        m_state[0] = word;
        for (int i = 1; i < kDegree; ++i) {
            // 16807 × word mod (2^31 − 1) without overflow (Schrage's method).
            const int32_t hi = word / 127773;
            const int32_t lo = word % 127773;
            word = 16807 * lo - 2836 * hi;
            if (word < 0) word += 2147483647;
            m_state[i] = word;
        }
        m_front = kSeparation;
        m_rear = 0;
        for (int i = 0; i < 10 * kDegree; ++i)
            next();
    }

    // 0 … kMax.
    int32_t next() {
        uint32_t& front = reinterpret_cast<uint32_t&>(m_state[m_front]);
        front += uint32_t(m_state[m_rear]);
        const int32_t result = int32_t(front >> 1);
        if (++m_front >= kDegree) m_front = 0;
        if (++m_rear >= kDegree) m_rear = 0;
        return result;
    }

    // next() ÷ kMax in single precision, 0 … 1.
    float uniform() { return float(next()) / float(kMax); }

private:
    static constexpr int kDegree = 31;
    static constexpr int kSeparation = 3;
    int32_t m_state[kDegree];
    int m_front = 0;
    int m_rear = 0;
};

// A small, fast generator for the fill gaps of one line (PCG32), seeded from the line's band and index.
class SketchFillRandom {
public:
    SketchFillRandom(uint32_t band, uint32_t index) {
        m_state = 0;
        m_increment = (uint64_t(band) << 1u) | 1u;
        next();
        m_state += 0x853c49e6748fea9bULL ^ (uint64_t(index) << 32) ^ index;
        next();
    }

    uint32_t next() {
        const uint64_t old = m_state;
        m_state = old * 6364136223846793005ULL + m_increment;
        const uint32_t shifted = uint32_t(((old >> 18u) ^ old) >> 27u);
        const uint32_t rotation = uint32_t(old >> 59u);
        return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
    }

    // 0 … 1 inclusive, like the stroke generator's draws.
    float uniform() { return float(next() >> 1) / float(SketchRandom::kMax); }

private:
    uint64_t m_state;
    uint64_t m_increment;
};

} // namespace limnex
