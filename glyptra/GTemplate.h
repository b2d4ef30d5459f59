// Document templates. CGTemplateHolder describes the template a document
// was made from (the file's full path, a name, the extension, a description
// and a preview picture) and writes them into the document's archive; its
// SelectTemplate lets the user pick a template file of a directory in the
// "Document Template Selection" dialog, which may offer a default template.
//
// Stored form: a 32-bit zero (the format version), path, name, extension
// and description as archive strings, then the preview picture.
#pragma once

#include "glyptra/GLine.h"

#include "mfc/archive.h"
#include "mfc/cstring.h"
#include "mfc/wnd.h"

class CGTemplateHolder {
public:
    // What the application keeps the serial mode for; the library only
    // stores it.
    enum SerialMode : int { SerialDefault = 0 };

    CGTemplateHolder() = default;
    CGTemplateHolder(const CGTemplateHolder&) = default;
    CGTemplateHolder& operator=(const CGTemplateHolder&) = default;
    virtual ~CGTemplateHolder() = default;

    virtual void SerializeTemplateInfo(mfc::CArchive& ar);
    virtual void SetSerialMode(SerialMode mode) { mode_ = mode; }
    virtual SerialMode GetSerialMode() const { return mode_; }
    virtual void SetTemplatePath(mfc::CString path) { path_ = path; }
    virtual void SetTemplateName(mfc::CString name) { name_ = name; }
    virtual void SetTemplateExtension(mfc::CString extension) { extension_ = extension; }
    virtual void SetTemplateDescription(mfc::CString description) { description_ = description; }
    virtual mfc::CString GetTemplatePath() const { return path_; }
    virtual mfc::CString GetTemplateName() const { return name_; }
    virtual mfc::CString GetTemplateExtension() const { return extension_; }
    virtual mfc::CString GetTemplateDescription() const { return description_; }
    virtual CGPicture* GetTemplatePreview() { return &preview_; }
    // The selection dialog for the holder's extension, with the default
    // entry when offerDefault is non-zero: 1 and the chosen file's path on
    // OK (empty for the default template), 0 otherwise.
    virtual int SelectTemplate(int offerDefault);

private:
    mfc::CString path_;
    mfc::CString name_;
    mfc::CString extension_;
    mfc::CString description_;
    CGPicture preview_;
    SerialMode mode_ = SerialDefault;
};

// The "Document Template Selection" dialog: the template files of a
// directory by name, the selected name, a description and a preview area.
class CTemplateSelectDlg : public mfc::CDialog {
    DECLARE_MESSAGE_MAP()
public:
    explicit CTemplateSelectDlg(mfc::CWnd* parent = nullptr);

    mfc::BOOL OnInitDialog() override;
    void DoDataExchange(mfc::CDataExchange* pDX) override;
    void OnOK() override;
    void OnDrawItem(int id, mfc::LPDRAWITEMSTRUCT item) override;

    // Lists the directory's files of the extension (after the default entry
    // when it is offered) and clears the selected name.
    void FillList();
    // The directory, "/", the name, "." and the extension with forward
    // slashes only; empty without a name.
    void UpdateFullPath();

    mfc::CString m_strDescription;
    mfc::CString m_strDirectory;
    mfc::CString m_strName;
    mfc::CString m_strExtension = "*";
    mfc::CString m_strFullPath;
    mfc::CString m_strDefault = "[-Default template-]";
    int m_bNoDefault = 0;

    // The name a template file is listed under: up to its last ".".
    static mfc::CString ListedName(const std::string& fileName);

private:
    void OnBrowse();
    void OnItemChanged(mfc::NMHDR* header, mfc::LRESULT* result);
};
