// Element access to the numeric containers used by the descriptor classes.
#pragma once

#include "numeric/FloatArray.h"
#include "numeric/FloatMatrix.h"

#include <cstdint>

namespace dsc {

template <class T> inline T& Ref(T* p) { return *p; }
template <class T> inline T& Ref(T& r) { return r; }

inline float& Cell(FloatMatrix& m, std::int32_t r, std::int32_t c) { return Ref(m(r, c)); }
inline float Cell(const FloatMatrix& m, std::int32_t r, std::int32_t c) {
    return Ref(const_cast<FloatMatrix&>(m)(r, c));
}
inline float& Elem(FloatArray& a, std::int32_t i) { return Ref(a(i)); }
inline float Elem(const FloatArray& a, std::int32_t i) {
    return Ref(const_cast<FloatArray&>(a)(i));
}

} // namespace dsc
