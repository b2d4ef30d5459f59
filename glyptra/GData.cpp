/*
 * Keeps a data item's name and its links to document objects, and counts how far derived states
 * are from being current. AddValidationPoint grows counters_ and names_ together, so one index
 * serves both. The overloads by name look the index up first; an unknown name gives -1, which the
 * range test then turns into no change or a FALSE answer. InvalidatePoint lowers a counter and
 * ValidatePoint raises it, so the calls have to balance.
 */
#include "glyptra/GData.h"

#include "glyptra/GSerial.h"

using namespace mfc;

IMPLEMENT_SERIAL(CGDData, CObject, 0)

CGDData::CGDData() : name_("CGDData") {}

CGDData::CGDData(const CGDData& other)
    : CObject(), CGEventGenerator(other), CGDPropHolder(), CGClassManagerHolder(other), name_(other.name_) {}

CGDData& CGDData::operator=(const CGDData& other) {
    if (this != &other) name_ = other.name_;
    return *this;
}

CGDData::~CGDData() = default;

void CGDData::Serialize(CArchive& ar) {
    SerializeSchema(ar, GetSchemaVersion());
    if (ar.IsStoring()) ar << name_;
    else ar >> name_;
}

CGDData* CGDData::CloneData() const { return new CGDData(*this); }

void CGDData::Unlink(CGDObject* object) {
    // GetNext moves p on before the entry is removed, so p does not point at a freed node.
    for (POSITION p = links_.GetHeadPosition(); p;) {
        const POSITION at = p;
        if (links_.GetNext(p) == static_cast<void*>(object)) links_.RemoveAt(at);
    }
}

// The qualified call runs this class's setup alone; a derived class has to run its own setup from
// its own constructor.
CGValidation::CGValidation() { CGValidation::SetupValidation(); }

int CGValidation::AddValidationPoint(const CString& name) {
    const int index = counters_.GetSize();
    counters_.Add(0);
    names_.Add(name);
    return index;
}

int CGValidation::GetValidationPointIndex(const CString& name) const {
    for (int i = 0; i < names_.GetSize(); ++i)
        if (names_.GetAt(i) == name) return i;
    return -1;
}

void CGValidation::SetupValidation() { AddValidationPoint("#"); }

// Two calls take a point from 0 to -2, and two ValidatePoint calls bring it back to valid.
void CGValidation::InvalidatePoint(int index) {
    if (inRange(index)) --counters_[index];
}

void CGValidation::Invalidate() {
    for (int i = 0; i < GetValidationPointCount(); ++i) InvalidatePoint(i);
}

void CGValidation::ValidatePoint(int index) {
    if (inRange(index)) ++counters_[index];
}

void CGValidation::Validate() {
    for (int i = 0; i < GetValidationPointCount(); ++i) ValidatePoint(i);
}

void CGValidation::ResetValidationPoint(int index) {
    if (inRange(index)) counters_[index] = 0;
}

void CGValidation::ResetValidation() {
    for (int i = 0; i < GetValidationPointCount(); ++i) ResetValidationPoint(i);
}

BOOL CGValidation::IsValidPoint(int index) const { return inRange(index) && counters_[index] == 0; }

BOOL CGValidation::IsValid() const {
    for (int i = 0; i < GetValidationPointCount(); ++i)
        if (!IsValidPoint(i)) return FALSE;
    return TRUE;
}

int CGValidation::GetValidationPoint(int index) const { return inRange(index) ? counters_[index] : 0; }

void CGValidation::SetValidationPoint(int index, int value) {
    if (inRange(index)) counters_[index] = value;
}
