// CArchive: objects, numbers and texts stored to or loaded from a CFile.
//
// Byte forms (little-endian):
//   BYTE, char 8 bits; WORD, short 16; LONG, DWORD, int, UINT, float 32;
//   LONGLONG, ULONGLONG, double 64 (IEEE 754);
//   a count (WriteCount) or a text's byte length: 32-bit unsigned;
//   a text: its byte count, then its bytes;
//   an object (WriteObject, operator<< of a CObject*): a 16-bit tag, then
//     0xFFFF          no object;
//     0xFFFE, DWORD i the i-th object already written to this archive
//                     (0-based, in the order WriteObject/MapObject met them);
//     0xFFFD          a class not yet written: its 16-bit schema, its
//                     run-time name as a text, then the object's data; the
//                     class takes the next class number;
//     n < 0xFFFD      the n-th class written (0-based), then the object's data;
//   a variant: see COleVariant (variant.h).
// A read past the end, a count or text length beyond the bytes left, an
// unknown class and a reference out of range throw CArchiveException before
// anything is allocated; an object whose loading throws is deleted.
#pragma once

#include "mfc/object.h"

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace kst {
class PointerNumbers;
}

namespace mfc {

class CFile;

namespace detail {
// Numbers whose stored form is their own bytes at their own width (the host
// is little-endian): an array of them is stored and loaded as one block,
// the same bytes as the numbers one by one.
template <class T>
inline constexpr bool kRawNumber =
    std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char> ||
    std::is_same_v<T, short> || std::is_same_v<T, unsigned short> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t> ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

// Numbers of the pointers met, in the order met (the table behind the
// references). A pooled one takes its room from the thread's spares and
// gives it back when it goes, so that an archive after the first one
// neither grows its table again nor touches fresh memory.
class PointerNumbers {
public:
    explicit PointerNumbers(bool pooled = false);
    ~PointerNumbers();
    PointerNumbers(const PointerNumbers&) = delete;
    PointerNumbers& operator=(const PointerNumbers&) = delete;

    // The number of p, or -1 after giving p the next number (Size()).
    long long FindOrInsert(const void* p);
    // The number of p, or -1.
    long long Find(const void* p) const;
    // Gives p, which has none, the next number.
    void Insert(const void* p) { FindOrInsert(p); }
    std::size_t Size() const;

private:
    std::unique_ptr<kst::PointerNumbers> numbers_;
    bool pooled_;
};
} // namespace detail

class CArchive {
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2 };

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return loading_; }
    BOOL IsStoring() const { return !loading_; }
    CFile* GetFile() const { return file_; }
    // Writes what is buffered to the file.
    void Flush();
    void Close();
    void Abort();

    // Raw blocks. Read takes exactly n bytes or throws at the end.
    UINT Read(void* data, UINT n);
    void Write(const void* data, UINT n);
    // The bytes that remain to be loaded.
    ULONGLONG GetBytesLeft() const;
    // n numbers as one block: the bytes of the numbers one by one.
    // ReadArray throws endOfFile, before it reads, unless they all remain.
    template <class T>
        requires detail::kRawNumber<T>
    void WriteArray(const T* p, std::size_t n) {
        writeBlock(p, n * sizeof(T));
    }
    template <class T>
        requires detail::kRawNumber<T>
    void ReadArray(T* p, std::size_t n) {
        readBlock(p, n * sizeof(T));
    }

    CArchive& operator<<(BYTE v) { return put(v); }
    CArchive& operator<<(char v) { return put(v); }
    CArchive& operator<<(signed char v) { return put(v); }
    CArchive& operator<<(bool v) { return put(static_cast<BYTE>(v ? 1 : 0)); }
    CArchive& operator<<(WORD v) { return put(v); }
    CArchive& operator<<(short v) { return put(v); }
    CArchive& operator<<(int v) { return put(static_cast<std::int32_t>(v)); }
    CArchive& operator<<(UINT v) { return put(static_cast<std::uint32_t>(v)); }
    CArchive& operator<<(LONGLONG v) { return put(v); }
    CArchive& operator<<(ULONGLONG v) { return put(v); }
    CArchive& operator<<(float v) { return put(v); }
    CArchive& operator<<(double v) { return put(v); }
    CArchive& operator<<(const CString& s) { WriteString(s); return *this; }
    CArchive& operator<<(const CObject* o) { WriteObject(o); return *this; }
    // Pointers to anything but objects have no stored form (they would
    // otherwise be stored as a bool).
    template <class T>
        requires(!std::is_base_of_v<CObject, T>)
    CArchive& operator<<(T*) = delete;

    CArchive& operator>>(BYTE& v) { return get(v); }
    CArchive& operator>>(char& v) { return get(v); }
    CArchive& operator>>(signed char& v) { return get(v); }
    CArchive& operator>>(bool& v) { BYTE b; get(b); v = b != 0; return *this; }
    CArchive& operator>>(WORD& v) { return get(v); }
    CArchive& operator>>(short& v) { return get(v); }
    CArchive& operator>>(int& v) { std::int32_t x; get(x); v = x; return *this; }
    CArchive& operator>>(UINT& v) { std::uint32_t x; get(x); v = x; return *this; }
    CArchive& operator>>(LONGLONG& v) { return get(v); }
    CArchive& operator>>(ULONGLONG& v) { return get(v); }
    CArchive& operator>>(float& v) { return get(v); }
    CArchive& operator>>(double& v) { return get(v); }
    CArchive& operator>>(CString& s) { ReadString(s); return *this; }
    CArchive& operator>>(CObject*& o) { o = ReadObject(nullptr); return *this; }

    // Texts in the stored-text form.
    void WriteString(const CString& s);
    void ReadString(CString& s);
    // A count; ReadCount throws unless count × minElementBytes bytes remain.
    void WriteCount(DWORD n);
    DWORD ReadCount(UINT minElementBytes = 1);

    void WriteObject(const CObject* o);
    // Loads an object; with a class asked for, one of another class throws
    // badClass before it is made.
    CObject* ReadObject(const CRuntimeClass* requested);
    // The class part of an object's form. ReadClass answers the class (its
    // stored schema in *schema); a tag that is no class throws, unless
    // objectTag is given: then a null object answers null with 0xFFFFFFFF
    // there and a reference answers null with its index there.
    void WriteClass(const CRuntimeClass* c);
    CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr,
                             DWORD* objectTag = nullptr);
    // Gives an object a number as if it had been written or loaded here, so
    // that later references to it resolve; both sides must map the same
    // objects in the same order.
    void MapObject(const CObject* o);
    // The object of that number met so far in loading (for a reference
    // that ReadClass answered); throws badIndex when there is none.
    CObject* GetLoadedObject(DWORD index) const;
    // The schema of the class last read (0xFFFFFFFF before any).
    UINT GetObjectSchema() const { return schema_; }

    CString m_strFileName;

private:
    template <class T> CArchive& put(T v) {
        unsigned char* at = cur_;
        if (static_cast<std::size_t>(end_ - at) < sizeof(T)) {
            flushBuffer();
            at = cur_;
        }
        std::memcpy(at, &v, sizeof(T));
        cur_ = at + sizeof(T);
        return *this;
    }
    template <class T> CArchive& get(T& v) {
        const unsigned char* at = cur_;
        if (static_cast<std::size_t>(end_ - at) < sizeof(T)) {
            fill(sizeof(T));
            at = cur_;
        }
        std::memcpy(&v, at, sizeof(T));
        cur_ = const_cast<unsigned char*>(at) + sizeof(T);
        return *this;
    }
    void writeBlock(const void* data, std::size_t n);
    void readBlock(void* data, std::size_t n);
    void flushBuffer();
    // Makes at least n bytes available in the buffer or throws endOfFile.
    void fill(std::size_t n);
    [[noreturn]] void fail(int cause) const;
    CRuntimeClass* readClassTag(WORD tag, UINT* schema);

    CFile* file_;
    bool loading_;
    bool closed_ = false;
    std::vector<unsigned char> buffer_;
    unsigned char* cur_ = nullptr;
    unsigned char* end_ = nullptr;
    UINT schema_ = 0xFFFFFFFF;
    // Storing: numbers of the objects and classes written.
    detail::PointerNumbers storedObjects_{true};
    detail::PointerNumbers storedClasses_;
    // The class written last and its tag: objects come in runs of a class.
    const CRuntimeClass* lastClass_ = nullptr;
    WORD lastClassTag_ = 0;
    // Loading: the objects and classes met, by number.
    std::vector<CObject*> loadedObjects_;
    std::vector<std::pair<CRuntimeClass*, UINT>> loadedClasses_;
};

static_assert(sizeof(float) == 4 && sizeof(double) == 8);

} // namespace mfc
