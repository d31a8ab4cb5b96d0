#pragma once
// CountedFlag: a bool that keeps count of how many flags of its kind are
// set, through every write, copy and destruction.  A pass over every
// instance that only acts on those with the flag set (removal of the
// destroyed, time lines) costs a walk over scattered memory even when
// nothing is to be done; with the count it skips the walk then.
#include <cstdint>

template <typename Kind>
class CountedFlag {
public:
    CountedFlag() = default;
    CountedFlag(bool value) : m_value(value) {  // NOLINT: converts like the bool it stands for
        if (value) ++s_set;
    }
    CountedFlag(const CountedFlag& other) : CountedFlag(other.m_value) {}
    ~CountedFlag() {
        if (m_value) --s_set;
    }
    CountedFlag& operator=(bool value) {
        s_set += static_cast<int64_t>(value) - static_cast<int64_t>(m_value);
        m_value = value;
        return *this;
    }
    CountedFlag& operator=(const CountedFlag& other) { return *this = other.m_value; }
    operator bool() const { return m_value; }  // NOLINT: reads like the bool it stands for

    // How many flags of this kind are set now.
    static int64_t SetCount() { return s_set; }

private:
    bool m_value = false;
    static inline int64_t s_set = 0;
};
