// CGDData, the base of the library's data items: a named piece of data that
// knows which document objects are linked to it; and CGValidation, a small
// table of named counters by which an object marks its derived states stale
// (a point is valid at count 0).
#pragma once

#include "glyptra/GFID.h"
#include "glyptra/GPoint.h"
#include "glyptra/GPropHolder.h"

#include "mfc/collect.h"
#include "mfc/object.h"

class CGDObject;

class CGDData : public mfc::CObject, public CGEventGenerator, public CGDPropHolder, public CGClassManagerHolder {
    DECLARE_SERIAL(CGDData)
public:
    CGDData();
    // Both take the name only: the links stay as they were.
    CGDData(const CGDData& other);
    CGDData& operator=(const CGDData& other);
    // The linked objects are neither told nor deleted.
    ~CGDData() override;

    // The schema number (0), then the name; the links are not stored.
    void Serialize(mfc::CArchive& ar) override;

    virtual void SetName(const mfc::CString& name) { name_ = name; }
    virtual mfc::CString GetName() const { return name_; }
    // A data item that holds co-ordinates applies the matrix; the base none.
    virtual void Transform(CGMatrix) {}
    // A new item made by the copy constructor; the caller owns it.
    virtual CGDData* CloneData() const;

    void Link(CGDObject* object) { links_.AddTail(object); }
    // Removes every entry of the object.
    void Unlink(CGDObject* object);
    mfc::BOOL InUse() const { return !links_.IsEmpty(); }

private:
    int GetSchemaVersion() const { return 0; }
    mfc::CString name_;
    mfc::CPtrList links_;   // CGDObject*
};

class CGValidation {
public:
    // Sets up this class's points: the one point "#".
    CGValidation();
    CGValidation(const CGValidation&) = default;
    CGValidation& operator=(const CGValidation&) = default;
    virtual ~CGValidation() = default;

    virtual int GetValidationPointCount() const { return counters_.GetSize(); }
    // Appends a point at 0; answers its index. Duplicates are allowed.
    virtual int AddValidationPoint(const mfc::CString& name);
    // The first point of exactly that name; -1 when none.
    virtual int GetValidationPointIndex(const mfc::CString& name) const;
    // Adds "#"; a derived class calls the base and adds its own.
    virtual void SetupValidation();
    virtual void InvalidatePoint(int index);
    virtual void InvalidatePoint(const mfc::CString& name) { InvalidatePoint(GetValidationPointIndex(name)); }
    virtual void Invalidate();
    virtual void ValidatePoint(int index);
    virtual void ValidatePoint(const mfc::CString& name) { ValidatePoint(GetValidationPointIndex(name)); }
    virtual void Validate();
    virtual void ResetValidationPoint(int index);
    virtual void ResetValidationPoint(const mfc::CString& name) { ResetValidationPoint(GetValidationPointIndex(name)); }
    virtual void ResetValidation();
    virtual mfc::BOOL IsValidPoint(int index) const;
    virtual mfc::BOOL IsValidPoint(const mfc::CString& name) const { return IsValidPoint(GetValidationPointIndex(name)); }
    virtual mfc::BOOL IsValid() const;

    // The counter; 0 out of range.
    int GetValidationPoint(int index) const;
    void SetValidationPoint(int index, int value);

private:
    bool inRange(int index) const { return index >= 0 && index < counters_.GetSize(); }
    mfc::CArray<int, int> counters_;
    mfc::CStringArray names_;
};
