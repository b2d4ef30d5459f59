// Small helpers of the numeric tests.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace kst::test {

// Bytes from a list of byte values.
inline std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

// The in-memory (little-endian) bytes of a value.
template <class T> std::string LE(T v) {
    std::string s(sizeof(T), '\0');
    std::memcpy(s.data(), &v, sizeof(T));
    return s;
}

inline std::string AsString(const std::vector<unsigned char>& v) {
    return std::string(v.begin(), v.end());
}
inline std::string AsString(const std::vector<char>& v) { return std::string(v.begin(), v.end()); }

} // namespace kst::test
