// The framework's collections. CArray keeps its entries in one block:
// SetSize keeps the entries it has and value-initialises new ones; indices
// are checked when built with KESTRANE_DEBUG. CList's positions are its
// entries: a POSITION stays valid while other entries come and go, until its
// own entry is removed. Arrays and lists store a count, then their entries
// in the archive's form of the entry type.
#pragma once

#include "mfc/archive.h"
#include "mfc/object.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <vector>

namespace mfc {

namespace detail {
[[noreturn]] void IndexFault(const char* what, long long index, long long size);
// The body is empty unless KESTRANE_DEBUG is defined, so callers that must hold in every build
// test the index themselves, as RemoveAt, SetAtGrow and InsertAt do.
inline void CheckIndex([[maybe_unused]] long long i, [[maybe_unused]] long long n) {
#ifdef KESTRANE_DEBUG
    if (i < 0 || i >= n) IndexFault("array index", i, n);
#endif
}
// True only when T has both archive operators. The collections test it at compile time, so one of
// a type without them still compiles and its Serialize does nothing.
template <class T>
concept Storable = requires(CArchive& ar, T& x, const T& c) {
    ar << c;
    ar >> x;
};
} // namespace detail

// TYPE is the form in which entries are kept and ARG_TYPE the form in which they are passed in; an
// ARG_TYPE must convert to TYPE.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray& operator=(const CArray&) = default;

    int GetSize() const { return static_cast<int>(v_.size()); }
    int GetCount() const { return GetSize(); }
    int GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return v_.empty(); }
    // A negative n empties the array. growBy is accepted but has no effect, as the vector chooses
    // its own growth. Growing may move the block, which ends pointers from GetData and references
    // from GetAt.
    void SetSize(int n, int growBy = -1) {
        (void)growBy;
        v_.resize(static_cast<std::size_t>(std::max(n, 0)));
    }
    void RemoveAll() { v_.clear(); }
    void FreeExtra() { v_.shrink_to_fit(); }

    // Without KESTRANE_DEBUG nothing checks i here, so the caller must keep it within
    // 0..GetUpperBound().
    const TYPE& GetAt(int i) const { detail::CheckIndex(i, GetSize()); return v_[static_cast<std::size_t>(i)]; }
    TYPE& GetAt(int i) { detail::CheckIndex(i, GetSize()); return v_[static_cast<std::size_t>(i)]; }
    void SetAt(int i, ARG_TYPE x) { GetAt(i) = x; }
    TYPE& ElementAt(int i) { return GetAt(i); }
    const TYPE& operator[](int i) const { return GetAt(i); }
    TYPE& operator[](int i) { return GetAt(i); }
    const TYPE* GetData() const { return v_.data(); }
    TYPE* GetData() { return v_.data(); }

    int Add(ARG_TYPE x) { v_.push_back(x); return GetUpperBound(); }
    // Answers the index of the first entry added, which is the old size: 3 when the array held
    // three entries.
    int Append(const CArray& o) { int at = GetSize(); v_.insert(v_.end(), o.v_.begin(), o.v_.end()); return at; }
    void Copy(const CArray& o) { if (this != &o) v_ = o.v_; }
    // Writes at i, growing first if needed. With 2 entries and i = 5 the size becomes 6 and
    // entries 2 to 4 are value-initialised. A negative i ends the program in every build.
    void SetAtGrow(int i, ARG_TYPE x) {
        if (i < 0) detail::IndexFault("array index", i, GetSize());
        if (i >= GetSize()) SetSize(i + 1);
        v_[static_cast<std::size_t>(i)] = x;
    }
    // Puts count copies of x before entry i. An i past the end first fills the gap: with 2
    // entries, i = 4 and count = 1, SetSize(4) adds entries 2 and 3, x lands at 4 and the size is
    // 5. A count of zero or less inserts nothing, though the gap is still filled.
    void InsertAt(int i, ARG_TYPE x, int count = 1) {
        if (i < 0) detail::IndexFault("array index", i, GetSize());
        if (i > GetSize()) SetSize(i);
        v_.insert(v_.begin() + i, static_cast<std::size_t>(std::max(count, 0)), x);
    }
    // Removes at most what is there: of 5 entries, i = 3 and count = 10 take out the last 2. A bad
    // index stops a debug build and is ignored in others.
    void RemoveAt(int i, int count = 1) {
        detail::CheckIndex(i, GetSize());
        if (i < 0 || i >= GetSize() || count <= 0) return;
        count = std::min(count, GetSize() - i);
        v_.erase(v_.begin() + i, v_.begin() + i + count);
    }

    // The count, then each entry through the archive's operators (entries
    // that have none, such as plain pointers, are not stored); numbers of
    // a fixed width go as one block of the same bytes.
    void Serialize(CArchive& ar) override {
        // The form is chosen at compile time, so the operators are never instantiated for a type
        // that lacks them.
        if constexpr (!detail::Storable<TYPE>) {
            (void)ar;
        } else if constexpr (detail::kRawNumber<TYPE>) {
            if (ar.IsStoring()) {
                ar.WriteCount(static_cast<DWORD>(v_.size()));
                ar.WriteArray(v_.data(), v_.size());
            } else {
                const DWORD n = ar.ReadCount(sizeof(TYPE));
                // Read apart and moved in last, so a read that throws leaves v_ as it was.
                std::vector<TYPE> in(n);
                ar.ReadArray(in.data(), in.size());
                v_ = std::move(in);
            }
        } else if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD>(v_.size()));
            for (const TYPE& x : v_) ar << x;
        } else {
            DWORD n = ar.ReadCount();
            std::vector<TYPE> in;
            in.reserve(n);
            for (DWORD i = 0; i < n; ++i) {
                // A fresh value-initialised entry for each read, so nothing carries over from the
                // entry before.
                TYPE x{};
                ar >> x;
                in.push_back(std::move(x));
            }
            v_ = std::move(in);
        }
    }

protected:
    // Protected because the Serialize overrides of the derived arrays work on the vector directly.
    std::vector<TYPE> v_;
};

class CDWordArray : public CArray<DWORD, DWORD> {
    DECLARE_SERIAL(CDWordArray)
public:
    // The count, then each value in 32 bits.
    void Serialize(CArchive& ar) override;
};

// Entries are kept as CString but passed in as const char*, so each Add or InsertAt builds the
// array's own strings from the text.
class CStringArray : public CArray<CString, const char*> {
    DECLARE_SERIAL(CStringArray)
public:
    void Serialize(CArchive& ar) override;
};

// Pointers to objects; the array owns none of them.
class CObArray : public CArray<CObject*, CObject*> {
    DECLARE_SERIAL(CObArray)
public:
    // The count, then each object in the archive's object form.
    void Serialize(CArchive& ar) override;
};

class CPtrArray : public CArray<void*, void*> {
    DECLARE_DYNAMIC(CPtrArray)
};

// Adds no data, only casts over a BASE that keeps untyped pointers. The value forms use
// static_cast, which may adjust the address; the reference forms reinterpret the stored pointer as
// it is. The two agree only if BASE's pointer and TYPE hold the same address for an object, so a
// class whose CObject part is not at its start does not fit.
template <class BASE, class TYPE>
class CTypedPtrArray : public BASE {
public:
    TYPE GetAt(int i) const { return static_cast<TYPE>(BASE::GetAt(i)); }
    TYPE& ElementAt(int i) { return reinterpret_cast<TYPE&>(BASE::ElementAt(i)); }
    void SetAt(int i, TYPE x) { BASE::SetAt(i, x); }
    int Add(TYPE x) { return BASE::Add(x); }
    void SetAtGrow(int i, TYPE x) { BASE::SetAtGrow(i, x); }
    void InsertAt(int i, TYPE x, int count = 1) { BASE::InsertAt(i, x, count); }
    TYPE operator[](int i) const { return GetAt(i); }
    TYPE& operator[](int i) { return ElementAt(i); }
};

// --- lists ---------------------------------------------------------------------

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
    // The member order matters: InsertBefore and InsertAfter fill a Node by position, next first
    // and then prev.
    struct Node {
        Node* next;
        Node* prev;
        TYPE data;
    };
    // A POSITION is the node's own address under an opaque type, which is why it outlives changes
    // to other entries.
    static Node* node(POSITION p) { return reinterpret_cast<Node*>(p); }
    static POSITION pos(Node* n) { return reinterpret_cast<POSITION>(n); }
    // Stops the program on a null position in every build, unlike the array checks. It tests for
    // null only, so the caller must not pass the position of an entry already removed.
    static Node* checked(POSITION p) {
        if (!p) detail::IndexFault("list position", -1, 0);
        return node(p);
    }

public:
    explicit CList(int blockSize = 10) { (void)blockSize; }
    CList(const CList& o) : CObject() { for (Node* n = o.head_; n; n = n->next) AddTail(n->data); }
    // Copies first and then swaps, so a copy that throws leaves this list unchanged. The old nodes
    // go with the local copy at the end of the block, and positions taken in this list before the
    // assignment end with them.
    CList& operator=(const CList& o) {
        if (this != &o) {
            CList copy(o);
            std::swap(head_, copy.head_);
            std::swap(tail_, copy.tail_);
            std::swap(count_, copy.count_);
        }
        return *this;
    }
    ~CList() override { RemoveAll(); }

    int GetCount() const { return count_; }
    int GetSize() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }

    // On an empty list head_ is null and checked ends the program, so test IsEmpty first; GetTail
    // and the Remove calls below behave alike.
    TYPE& GetHead() { return checked(pos(head_))->data; }
    const TYPE& GetHead() const { return checked(pos(head_))->data; }
    TYPE& GetTail() { return checked(pos(tail_))->data; }
    const TYPE& GetTail() const { return checked(pos(tail_))->data; }
    // Null on an empty list, so a loop that runs while p is not null and steps with GetNext needs
    // no separate test for it.
    POSITION GetHeadPosition() const { return pos(head_); }
    POSITION GetTailPosition() const { return pos(tail_); }

    // The entry at p; p moves to the next (or previous) entry.
    TYPE& GetNext(POSITION& p) { Node* n = checked(p); p = pos(n->next); return n->data; }
    // p has moved on before the entry is returned, so a caller that kept the old position may
    // remove that entry and carry on from p.
    const TYPE& GetNext(POSITION& p) const { Node* n = checked(p); p = pos(n->next); return n->data; }
    TYPE& GetPrev(POSITION& p) { Node* n = checked(p); p = pos(n->prev); return n->data; }
    const TYPE& GetPrev(POSITION& p) const { Node* n = checked(p); p = pos(n->prev); return n->data; }
    TYPE& GetAt(POSITION p) { return checked(p)->data; }
    const TYPE& GetAt(POSITION p) const { return checked(p)->data; }
    void SetAt(POSITION p, ARG_TYPE x) { checked(p)->data = x; }

    POSITION AddHead(ARG_TYPE x) { return InsertBefore(pos(head_), x); }
    POSITION AddTail(ARG_TYPE x) { return InsertAfter(pos(tail_), x); }
    void AddTail(const CList& o) { for (Node* n = o.head_; n; n = n->next) AddTail(n->data); }
    // Before or after the entry at p; a null p means the head or the tail.
    POSITION InsertBefore(POSITION p, ARG_TYPE x) {
        // With a null p on an empty list at is null too; the node then gets no neighbours and link
        // makes it both head and tail.
        Node* at = node(p) ? node(p) : head_;
        Node* n = new Node{at, at ? at->prev : nullptr, TYPE(x)};
        link(n);
        return pos(n);
    }
    POSITION InsertAfter(POSITION p, ARG_TYPE x) {
        // Mirror of InsertBefore: the new node takes over at's next, and link repairs the
        // neighbours' pointers.
        Node* at = node(p) ? node(p) : tail_;
        Node* n = new Node{at ? at->next : nullptr, at, TYPE(x)};
        link(n);
        return pos(n);
    }
    // The data is moved out before RemoveAt deletes the node that holds it.
    TYPE RemoveHead() { Node* n = checked(pos(head_)); TYPE x = std::move(n->data); RemoveAt(pos(n)); return x; }
    TYPE RemoveTail() { Node* n = checked(pos(tail_)); TYPE x = std::move(n->data); RemoveAt(pos(n)); return x; }
    // Each neighbour is joined past n; where there is none, head_ or tail_ takes its place. Both
    // joins read n, so the delete comes after them.
    void RemoveAt(POSITION p) {
        Node* n = checked(p);
        (n->prev ? n->prev->next : head_) = n->next;
        (n->next ? n->next->prev : tail_) = n->prev;
        delete n;
        --count_;
    }
    // Steps head_ on before deleting, since next is gone with the node. The entries themselves are
    // destroyed, but objects that pointer entries refer to are not.
    void RemoveAll() {
        while (head_) {
            Node* n = head_;
            head_ = n->next;
            delete n;
        }
        tail_ = nullptr;
        count_ = 0;
    }
    // The first entry equal to x after the entry at startAfter (from the
    // head when null); null when none.
    POSITION Find(ARG_TYPE x, POSITION startAfter = nullptr) const {
        // The entry at startAfter is skipped, so passing back the last result finds the next equal
        // entry.
        for (Node* n = startAfter ? node(startAfter)->next : head_; n; n = n->next)
            if (n->data == x) return pos(n);
        return nullptr;
    }
    // Walks from the head, so its cost grows with index. With 3 entries, index 2 gives the last
    // and index 3 runs off the end and gives null.
    POSITION FindIndex(int index) const {
        if (index < 0) return nullptr;
        Node* n = head_;
        while (n && index-- > 0) n = n->next;
        return pos(n);
    }

    void Serialize(CArchive& ar) override {
        if constexpr (!detail::Storable<TYPE>) {
            (void)ar;
        } else if (ar.IsStoring()) {
            ar.WriteCount(static_cast<DWORD>(count_));
            for (Node* n = head_; n; n = n->next) ar << n->data;
        } else {
            DWORD n = ar.ReadCount();
            // Filled apart and assigned at the end, so a read that throws leaves this list as it
            // was.
            CList in;
            for (DWORD i = 0; i < n; ++i) {
                TYPE x{};
                ar >> x;
                in.AddTail(x);
            }
            *this = in;
        }
    }

private:
    // Expects n's next and prev to be set already, and points the neighbours, or head_ and tail_
    // at the ends, back at n. In an empty list both tests fail, so head_ and tail_ both become n.
    void link(Node* n) {
        (n->prev ? n->prev->next : head_) = n;
        (n->next ? n->next->prev : tail_) = n;
        ++count_;
    }
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    int count_ = 0;
};

// Pointers to objects; the list owns none of them.
class CObList : public CList<CObject*, CObject*> {
    DECLARE_SERIAL(CObList)
public:
    using CList<CObject*, CObject*>::CList;
    // Replaces the template's form with the archive's object form; the loaded objects are never
    // deleted by the list.
    void Serialize(CArchive& ar) override;
};

class CPtrList : public CList<void*, void*> {
    DECLARE_DYNAMIC(CPtrList)
public:
    using CList<void*, void*>::CList;
};

// The list counterpart of CTypedPtrArray, with the same condition on TYPE. On a non-const list the
// accessors give a reference to the stored pointer, so assigning through it changes the entry; on
// a const list they give a copy of the pointer.
template <class BASE, class TYPE>
class CTypedPtrList : public BASE {
public:
    using BASE::BASE;
    TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(BASE::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(BASE::GetTail()); }
    TYPE& GetNext(POSITION& p) { return reinterpret_cast<TYPE&>(BASE::GetNext(p)); }
    TYPE GetNext(POSITION& p) const { return static_cast<TYPE>(BASE::GetNext(p)); }
    TYPE& GetPrev(POSITION& p) { return reinterpret_cast<TYPE&>(BASE::GetPrev(p)); }
    TYPE GetPrev(POSITION& p) const { return static_cast<TYPE>(BASE::GetPrev(p)); }
    TYPE& GetAt(POSITION p) { return reinterpret_cast<TYPE&>(BASE::GetAt(p)); }
    TYPE GetAt(POSITION p) const { return static_cast<TYPE>(BASE::GetAt(p)); }
    void SetAt(POSITION p, TYPE x) { BASE::SetAt(p, x); }
    POSITION AddHead(TYPE x) { return BASE::AddHead(x); }
    POSITION AddTail(TYPE x) { return BASE::AddTail(x); }
    POSITION InsertBefore(POSITION p, TYPE x) { return BASE::InsertBefore(p, x); }
    POSITION InsertAfter(POSITION p, TYPE x) { return BASE::InsertAfter(p, x); }
    TYPE RemoveHead() { return static_cast<TYPE>(BASE::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(BASE::RemoveTail()); }
    POSITION Find(TYPE x, POSITION startAfter = nullptr) const { return BASE::Find(x, startAfter); }
};

} // namespace mfc
