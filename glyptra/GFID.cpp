/*
 * Converts node identifiers between dotted text, number arrays and archives, passes events to
 * their destination, and manages who owns a class manager. An event travels synchronously from
 * FireEvent to the destination's OnEvent, with the generator itself as the sender. A holder's own_
 * flag decides whether copying clones the manager or shares it, and whether the destructor deletes
 * it.
 */
#include "glyptra/GFID.h"

#include "mfc/msgbox.h"

#include <cstdio>

using namespace mfc;

IMPLEMENT_SERIAL(GFID, CDWordArray, 0)

GFID::GFID(const CString& text) {
    // The added dot ends the last segment, so "1.3.7" becomes "1.3.7." and yields 1, 3 and 7.
    // Empty text becomes "." and stops at once.
    const CString s = text + ".";
    int start = 0;
    for (;;) {
        const int dot = s.Find('.', start);
        if (dot <= 0) break;
        const CString segment = s.Mid(start, dot - start);
        int value = 0;
        if (std::sscanf(segment.GetString(), "%d", &value) == 1) Add(static_cast<DWORD>(value));
        start = dot + 1;
    }
}

int GFID::operator==(const GFID& other) const {
    if (GetSize() != other.GetSize()) return 0;
    for (int i = 0; i < GetSize(); ++i)
        if (GetAt(i) != other.GetAt(i)) return 0;
    return 1;
}

CString GFID::GetString() const {
    CString s;
    for (int i = 0; i < GetSize(); ++i) {
        if (i) s += ".";
        // Printed as signed, so 4294967295 appears as -1, which the constructor reads back to the
        // same 32 bits.
        s.AppendFormat("%d", static_cast<int>(GetAt(i)));
    }
    return s;
}

void GFID::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << GetSchemaVersion();
    } else {
        int version = 0;
        ar >> version;
    }
    CDWordArray::Serialize(ar);
}

void CGEventProcessor::OnEvent(int, CGEventGenerator*, const CString&, LPARAM) {}

void CGEventGenerator::FireEvent(int code, const CString& text, LPARAM data) {
    if (destination_) destination_->OnEvent(code, this, text, data);
}

HINSTANCE CGClassManager::LoadClass(const CString&) {
    AfxMessageBox("ERROR: LoadClass is returning NULL - expect some trouble", MB_OK);
    return nullptr;
}

CRuntimeClass* CGClassManager::FindClass(const CString& className) { return CRuntimeClass::FromName(className); }

// Owning holders keep clones, so a derived manager must override this or its clone is a plain
// CGClassManager.
CGClassManager* CGClassManager::CloneClassManager() { return new CGClassManager; }

CGClassManagerHolder::CGClassManagerHolder(const CGClassManagerHolder& other)
    : manager_(other.own_ && other.manager_ ? other.manager_->CloneClassManager() : other.manager_),
      own_(other.own_) {}

CGClassManagerHolder& CGClassManagerHolder::operator=(const CGClassManagerHolder& other) {
    if (this == &other) return *this;
    // Cloned before the old manager is deleted, so an exception while cloning leaves this holder
    // unchanged.
    CGClassManager* copy = other.own_ && other.manager_ ? other.manager_->CloneClassManager() : other.manager_;
    if (own_) delete manager_;
    manager_ = copy;
    own_ = other.own_;
    return *this;
}

CGClassManagerHolder::~CGClassManagerHolder() {
    if (own_) delete manager_;
}

void CGClassManagerHolder::SetClassManager(CGClassManager* manager, int own) {
    if (own_ && manager_) {
        delete manager_;
        manager_ = nullptr;
    }
    own_ = own;
    manager_ = own ? (manager ? manager->CloneClassManager() : nullptr) : manager;
}
