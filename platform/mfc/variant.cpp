/*
 * Builds variants, compares them and moves them through an archive, with the type code vt deciding
 * each time which member counts. The constructors set vt and the one member that goes with it.
 * Storing writes the code and then that member, and loading reads the code first to know what
 * follows, so the two switches must keep the same types and widths.
 */
#include "mfc/variant.h"

#include <cstring>

namespace mfc {

// Any type other than VT_BOOL is taken as VT_I2; the two constructors below fall back in the same
// way, to VT_I4 and VT_R8. For VT_BOOL a value such as 5 is held as -1.
COleVariant::COleVariant(short v, VARTYPE type) : vt(type == VT_BOOL ? VT_BOOL : VT_I2) {
    if (vt == VT_BOOL) boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
    else iVal = v;
}

COleVariant::COleVariant(LONG v, VARTYPE type) : vt(type == VT_ERROR ? VT_ERROR : VT_I4) {
    if (vt == VT_ERROR) scode = v;
    else lVal = v;
}

COleVariant::COleVariant(double v, VARTYPE type) : vt(type == VT_DATE ? VT_DATE : VT_R8) {
    if (vt == VT_DATE) date = v;
    else dblVal = v;
}

bool operator==(const COleVariant& a, const COleVariant& b) {
    if (a.vt != b.vt) return false;
    switch (a.vt) {
    case VT_I2: return a.iVal == b.iVal;
    case VT_I4: return a.lVal == b.lVal;
    case VT_R4: return a.fltVal == b.fltVal;
    // Reals compare as C++ does, so a variant holding NaN is not equal even to itself.
    case VT_R8: return a.dblVal == b.dblVal;
    case VT_CY: return a.cyVal == b.cyVal;
    case VT_DATE: return a.date == b.date;
    case VT_BSTR: return a.bstrVal == b.bstrVal;
    case VT_ERROR: return a.scode == b.scode;
    // Any nonzero value is true, so 1 and -1 are equal here, and both are stored as -1.
    case VT_BOOL: return (a.boolVal != 0) == (b.boolVal != 0);
    case VT_DECIMAL: return a.decVal == b.decVal;
    case VT_I1: return a.cVal == b.cVal;
    case VT_UI1: return a.bVal == b.bVal;
    default: return true;   // empty, null and the types that hold no value here
    }
}

CArchive& operator<<(CArchive& ar, const COleVariant& v) {
    ar << static_cast<WORD>(v.vt);
    switch (v.vt) {
    case VT_I2: ar << v.iVal; break;
    case VT_I4: ar << v.lVal; break;
    case VT_R4: ar << v.fltVal; break;
    case VT_R8: ar << v.dblVal; break;
    case VT_CY: ar << v.cyVal.int64; break;
    case VT_DATE: ar << v.date; break;
    case VT_BSTR: ar << v.bstrVal; break;
    case VT_ERROR: ar << v.scode; break;
    case VT_BOOL: ar << static_cast<short>(v.boolVal ? VARIANT_TRUE : VARIANT_FALSE); break;
    // The 16 bytes go out as held, with no count before them.
    case VT_DECIMAL: ar.Write(v.decVal.data(), 16); break;
    case VT_I1: ar << v.cVal; break;
    case VT_UI1: ar << v.bVal; break;
    default: break;
    }
    return ar;
}

CArchive& operator>>(CArchive& ar, COleVariant& v) {
    WORD type = 0;
    ar >> type;
    // The code is checked before it is used: 18 and above throw, while 15 passes and is loaded
    // with no value.
    if (type > VT_UI1) AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    // The value is read into a local, so v keeps its old contents when a read throws half-way.
    COleVariant in;
    in.vt = type;
    switch (type) {
    case VT_I2: ar >> in.iVal; break;
    case VT_I4: ar >> in.lVal; break;
    case VT_R4: ar >> in.fltVal; break;
    case VT_R8: ar >> in.dblVal; break;
    case VT_CY: ar >> in.cyVal.int64; break;
    case VT_DATE: ar >> in.date; break;
    case VT_BSTR: ar >> in.bstrVal; break;
    case VT_ERROR: ar >> in.scode; break;
    case VT_BOOL: {
        short b = 0;
        ar >> b;
        in.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case VT_DECIMAL: ar.Read(in.decVal.data(), 16); break;
    case VT_I1: ar >> in.cVal; break;
    case VT_UI1: ar >> in.bVal; break;
    default: break;
    }
    v = std::move(in);
    return ar;
}

} // namespace mfc
