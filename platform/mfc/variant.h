// COleVariant: a value of one of the automation types, by its type code
// (vt). The codes 0-17 are kept as they are; equality is by type and value.
//
// Stored form: the 16-bit type code, then the value at the type's width:
//   VT_EMPTY 0, VT_NULL 1, VT_DISPATCH 9, VT_VARIANT 12, VT_UNKNOWN 13 and
//     15: nothing;
//   VT_I1 16, VT_UI1 17: 8 bits;  VT_I2 2, VT_BOOL 11 (0 or -1): 16 bits;
//   VT_I4 3, VT_R4 4, VT_ERROR 10: 32 bits;
//   VT_R8 5, VT_DATE 7 (days since 30 December 1899, a double),
//     VT_CY 6 (ten-thousandths, 64-bit integer): 64 bits;
//   VT_DECIMAL 14: 16 bytes as held;
//   VT_BSTR 8: a stored text.
// Any other code is refused on loading (badSchema).
#pragma once

#include "mfc/archive.h"
#include "mfc/cstring.h"

#include <array>

namespace mfc {

enum VARENUM : VARTYPE {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7, VT_BSTR = 8,
    VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13, VT_DECIMAL = 14, VT_I1 = 16,
    VT_UI1 = 17
};

using VARIANT_BOOL = std::int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct CURRENCY {
    LONGLONG int64 = 0;
    friend bool operator==(const CURRENCY&, const CURRENCY&) = default;
};

class COleVariant {
public:
    COleVariant() = default;
    COleVariant(short v, VARTYPE type = VT_I2);   // VT_I2 or VT_BOOL
    COleVariant(LONG v, VARTYPE type = VT_I4);    // VT_I4 or VT_ERROR
    COleVariant(float v) : vt(VT_R4), fltVal(v) {}
    COleVariant(double v, VARTYPE type = VT_R8);  // VT_R8 or VT_DATE
    COleVariant(BYTE v) : vt(VT_UI1), bVal(v) {}
    COleVariant(const char* s) : vt(VT_BSTR), bstrVal(s) {}
    COleVariant(const CString& s) : vt(VT_BSTR), bstrVal(s) {}
    COleVariant(CURRENCY c) : vt(VT_CY), cyVal(c) {}

    // The null variant (VT_NULL).
    static COleVariant Null() { COleVariant v; v.vt = VT_NULL; return v; }
    void Clear() { *this = COleVariant(); }
    // Two variants are equal when their types and values are.
    friend bool operator==(const COleVariant& a, const COleVariant& b);
    friend bool operator!=(const COleVariant& a, const COleVariant& b) { return !(a == b); }

    // The type code and the value of that type; the other members are 0.
    VARTYPE vt = VT_EMPTY;
    BYTE bVal = 0;                 // VT_UI1
    char cVal = 0;                 // VT_I1
    short iVal = 0;                // VT_I2
    VARIANT_BOOL boolVal = 0;      // VT_BOOL
    LONG lVal = 0;                 // VT_I4
    LONG scode = 0;                // VT_ERROR
    float fltVal = 0;              // VT_R4
    double dblVal = 0;             // VT_R8
    double date = 0;               // VT_DATE
    CURRENCY cyVal;                // VT_CY
    std::array<BYTE, 16> decVal{}; // VT_DECIMAL
    CString bstrVal;               // VT_BSTR
};

CArchive& operator<<(CArchive& ar, const COleVariant& v);
CArchive& operator>>(CArchive& ar, COleVariant& v);

} // namespace mfc
