// Shows an output-file name (xFName) in a parameter dialog as an editable
// base name followed by the orientation suffix and the extension, so that
// the user changes the base and keeps the extension the process requires.
// Every edit is written into the bound name at once and reported to the
// enclosing view as command 3002 with the view as data.
#pragma once

#include "powerpp/native.h"
#include "powerpp/shapes.h"

class xFName;

inline constexpr long kFNameChangedCmd = 3002;

class xFNameView : public CSubview {
    PP_DECLARE_TYPE(xFNameView)
public:
    xFNameView(CSubview* parent, const CRect& frame);
    // The bound name belongs to the caller.
    ~xFNameView() override;

    // Binds the name and builds the name field, the orientation choice (a
    // list when editable is not 0, else a text) and the extension text.
    void Initialize(xFName* name, int editableOrientation);
    // Takes a whole file name into the bound name and shows it. A malformed
    // name is refused (the message comes from xFName) and false answered,
    // name and view unchanged.
    bool SetFileName(const RWCString& fileName);
    // One of "_x", "_y", "_z", "_t" or "" (any case); another suffix is a
    // program error and ends the program.
    void SetOrientation(const RWCString& suffix);
    // Shows "." and the extension in capitals; more than three characters
    // is a program error and ends the program.
    void SetExtension(const RWCString& extension);
    RWCString GetOrientation() const;
    NEditControl* GetNameField() const { return field_; }
    NListButton* GetOrientationList() const { return list_; }
    CText* GetOrientationText() const { return orientation_; }
    CText* GetExtensionText() const { return extension_; }
    xFName* GetName() const { return name_; }

    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    xFName* name_ = nullptr;
    NEditControl* field_ = nullptr;
    NListButton* list_ = nullptr;
    CText* orientation_ = nullptr;
    CText* extension_ = nullptr;
};
