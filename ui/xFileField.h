// A field naming a file of one fixed kind: an edit field that shows the
// full path and a "Browse..." button that opens the file dialog restricted
// to the field's extension and refuses a file of another kind. The
// enclosing window learns of every use of the button through command 100
// with the field as data.
#pragma once

#include "powerpp/native.h"
#include "xvt/xvt_type.h"

inline constexpr long kBrowseCmd = 100;

class xFileField : public CSubview {
    PP_DECLARE_TYPE(xFileField)
public:
    // A 392 × 30 field at the point; the dialog opens in the default
    // directory proposing name.extension.
    xFileField(CSubview* enclosure, const CPoint& topLeft, const RWCString& title, const RWCString& extension,
               const RWCString& proposedName);
    ~xFileField() override;

    void SetDirectory(const DIRECTORY& dir);
    // The save dialog (1) or the open dialog (0, at construction).
    void SetSaveMode(short on) { saveMode_ = on; }
    short GetSaveMode() const { return saveMode_; }

    // Taken from the edit's present text, unchecked.
    RWCString GetFileName() const;
    RWCString GetDirectory() const;
    RWCString GetPath();

    NEditControl* GetEdit() const { return edit_; }
    NButton* GetBrowseButton() const { return browse_; }
    const FILE_SPEC& GetSpec() const { return spec_; }

    BOOLEAN DoCommand(long command, void* data = nullptr) override;

private:
    FILE_SPEC spec_{};
    RWCString title_;
    RWCString path_;
    NEditControl* edit_ = nullptr;
    NButton* browse_ = nullptr;
    short saveMode_ = 0;
    RWCString extension_;
};
