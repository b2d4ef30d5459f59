// Display-list commands: CGC is the base of every item that can be put into
// the graphics system; each item calls the graphics system's Put overload
// for its own class. CGCommand, the drawing mode CGMode and the macro CGMacro
// (an ordered list of items put as one) are the commands.
#pragma once

#include "mfc/archive.h"
#include "mfc/collect.h"

class CGlyptra;

class CGC {
public:
    CGC() = default;
    CGC(const CGC&) = default;
    CGC& operator=(const CGC&) = default;
    virtual ~CGC() = default;

    virtual void Put(CGlyptra* glyptra) = 0;
    // Stores or loads the item; the base stores nothing.
    virtual void DoSerialize(mfc::CArchive&) {}

private:
    int GetSchemaVersion() const { return 0; }
};

class CGCommand : public CGC {
public:
    void Put(CGlyptra* glyptra) override;
    // The schema number only.
    void DoSerialize(mfc::CArchive& ar) override;

private:
    int GetSchemaVersion() const { return 0; }
};

enum PixModeType : int {};
enum VecModeType : int {};

class CGMode : public CGC {
public:
    CGMode() = default;
    CGMode(PixModeType pix, VecModeType vec) : pix_(pix), vec_(vec) {}
    CGMode(const CGMode&) = default;
    CGMode& operator=(const CGMode&) = default;

    PixModeType GetPixMode() const { return pix_; }
    void SetPixMode(PixModeType m) { pix_ = m; }
    VecModeType GetVecMode() const { return vec_; }
    void SetVecMode(VecModeType m) { vec_ = m; }

    void Put(CGlyptra* glyptra) override;
    // The schema number, then both modes as 32-bit integers.
    void DoSerialize(mfc::CArchive& ar) override;

private:
    int GetSchemaVersion() const { return 0; }
    PixModeType pix_ = PixModeType{};
    VecModeType vec_ = VecModeType{};
};

class CGMacro : public CGC {
public:
    CGMacro() = default;
    CGMacro(const CGMacro& other) : CGC(other), items_(other.items_) {}
    CGMacro& operator=(const CGMacro& other) {
        items_ = other.items_;
        return *this;
    }
    // Appends an item; the macro does not own it.
    void Add(CGC* item) { items_.AddTail(item); }
    int GetCount() const { return items_.GetCount(); }
    // Puts every item, head to tail.
    void Put(CGlyptra* glyptra) override;
    // The schema number only: the items are not stored.
    void DoSerialize(mfc::CArchive& ar) override;

private:
    int GetSchemaVersion() const { return 0; }
    mfc::CList<CGC*, CGC*> items_;
};
