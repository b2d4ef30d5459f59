// Document templates: the holder's stored form and the "Document Template
// Selection" dialog.
#include "glyptra/GResources.h"
#include "glyptra/GTemplate.h"

#include "mfc/controls.h"
#include "mfc/file.h"
#include "mfc/seam.h"
#include "mfc/testkit.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace mfc;

namespace {

// Returns the first column in the order shown, so the caller checks the sorting along with the
// contents.
std::vector<std::string> Listed(CWnd& dlg) {
    auto* list = static_cast<CListCtrl*>(dlg.GetDlgItem(IDC_TEMPLATE_LIST));
    std::vector<std::string> names;
    for (int i = 0; i < list->GetItemCount(); ++i) names.push_back(list->GetItemText(i, 0).str());
    return names;
}

// The user's click on an entry of the list.
void Select(CWnd& dlg, int index) {
    auto* list = static_cast<CListCtrl*>(dlg.GetDlgItem(IDC_TEMPLATE_LIST));
    // Takes the selection off the other rows too, so that one row at most stays selected, as after
    // a plain click.
    for (int i = 0; i < list->GetItemCount(); ++i) list->SetItemState(i, i == index ? static_cast<UINT>(LVIS_SELECTED) : 0u, LVIS_SELECTED);
    NMHDR h;
    h.hwndFrom = list->m_hWnd;
    h.idFrom = IDC_TEMPLATE_LIST;
    // The notification is sent by hand so that the dialog's handler runs and brings the name field
    // up to date with the new selection.
    h.code = LVN_ITEMCHANGED;
    dlg.SendMessage(WM_NOTIFY, IDC_TEMPLATE_LIST, reinterpret_cast<LPARAM>(&h));
}

std::string Text(CWnd& dlg, int id) {
    CString s;
    dlg.GetDlgItemText(id, s);
    return s.str();
}

bool ReadOnly(CWnd& dlg, int id) { return static_cast<CEdit*>(dlg.GetDlgItem(id))->IsReadOnly() != 0; }

} // namespace

TEST(GlyptraTemplates, TheHolderStoresItsFieldsButNotItsMode) {
    CGTemplateHolder h;
    EXPECT_TRUE(h.GetTemplatePath().IsEmpty());
    EXPECT_EQ(h.GetSerialMode(), 0);
    h.SetTemplatePath("/t/a.tpl");
    h.SetTemplateName("A");
    h.SetTemplateExtension("tpl");
    h.SetTemplateDescription("The A template");
    h.GetTemplatePreview()->SetTransparent(1);
    // A value other than the initial 0, so that the tests can tell the copy, which takes the mode
    // over, from the loaded holder, which stays at 0.
    h.SetSerialMode(static_cast<CGTemplateHolder::SerialMode>(3));
    CGTemplateHolder copy(h);
    EXPECT_EQ(copy.GetTemplateDescription(), "The A template");
    EXPECT_EQ(copy.GetSerialMode(), 3);

    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        h.SerializeTemplateInfo(ar);
        ar.Close();
    }
    const auto bytes = f.Bytes();
    std::int32_t version = -1;
    // The version is the first 32-bit value of the record; memcpy reads it without assuming that
    // the buffer is aligned for an integer.
    std::memcpy(&version, bytes.data(), 4);
    EXPECT_EQ(version, 0);
    // The version, four strings, then the picture's own form.
    CMemFile pic;
    {
        // The picture is stored a second time on its own, and these bytes then serve as the
        // expected tail of the holder's record.
        CArchive ar(&pic, CArchive::store);
        h.GetTemplatePreview()->DoSerialize(ar);
        ar.Close();
    }
    // Has to come before the comparison and has to stop the test: in a shorter record, the start
    // computed from the end would lie before the buffer.
    ASSERT_GT(bytes.size(), pic.Bytes().size());
    EXPECT_TRUE(std::equal(pic.Bytes().begin(), pic.Bytes().end(), bytes.end() - static_cast<long>(pic.Bytes().size())));

    CGTemplateHolder back;
    CMemFile in(bytes);
    CArchive ar(&in, CArchive::load);
    back.SerializeTemplateInfo(ar);
    EXPECT_EQ(back.GetTemplatePath(), "/t/a.tpl");
    EXPECT_EQ(back.GetTemplateName(), "A");
    EXPECT_EQ(back.GetTemplateExtension(), "tpl");
    EXPECT_EQ(back.GetTemplateDescription(), "The A template");
    EXPECT_EQ(back.GetTemplatePreview()->GetTransparent(), 1);
    EXPECT_EQ(back.GetSerialMode(), 0);
}

TEST(GlyptraTemplates, ChoosingATemplateFileOrTheDefault) {
    kst::test::TempDir dir;
    // The names cover the cases of the filter: two dots, a leading dot, an extension in capitals
    // and a foreign extension. The directory made below has the right extension and still must not
    // be listed.
    for (const char* name : {"plain.tpl", "a.b.tpl", ".hidden.tpl", "Upper.TPL", "other.txt"})
        kst::test::WriteText(dir.file(name), "x");
    std::filesystem::create_directory(dir.path() / "folder.tpl");
    const std::string folder = dir.path().string();

    CGTemplateHolder h;
    h.SetTemplateExtension("tpl");
    h.SetTemplateName("kept");
    // The browser's answer is queued before the dialog opens; the click on Browse inside the
    // queued function uses it up.
    seam::QueueFolder(folder);
    mfc::test::QueueModal([&](CWnd& w) {
        // The default entry: the name and description cannot be typed in.
        EXPECT_TRUE(ReadOnly(w, IDC_TEMPLATE_DIRECTORY));
        EXPECT_TRUE(ReadOnly(w, IDC_TEMPLATE_NAME));
        EXPECT_TRUE(ReadOnly(w, IDC_TEMPLATE_DESCRIPTION));
        mfc::test::Click(w, IDC_TEMPLATE_BROWSE);
        EXPECT_EQ(Text(w, IDC_TEMPLATE_DIRECTORY), folder);
        // Only the last extension is cut; files only.
        EXPECT_EQ(Listed(w), (std::vector<std::string>{"[-Default template-]", ".hidden", "Upper", "a.b", "plain"}));
        // Row 0 is the default entry, so row 3 is the third file. The names sort by character
        // code, with the dot before capitals and capitals before small letters.
        Select(w, 3);
        EXPECT_EQ(Text(w, IDC_TEMPLATE_NAME), "a.b");
        EXPECT_TRUE(mfc::test::GrabToPng(w, (kst::test::OutputDir() / "template_selection.png").string()));
        mfc::test::Click(w, IDOK);
    });
    EXPECT_EQ(h.SelectTemplate(1), 1);
    // The path is put together again from the directory, the listed name and the extension, which
    // the list does not show.
    EXPECT_EQ(h.GetTemplatePath().str(), folder + "/a.b.tpl");
    EXPECT_EQ(h.GetTemplateName(), "kept");   // the dialog sets the path only
    ASSERT_FALSE(seam::Dialogs().empty());
    EXPECT_EQ(seam::Dialogs().back().kind, "folder");
    EXPECT_EQ(seam::Dialogs().back().title, "Select a template directory");

    // The default entry empties the path: the default template.
    seam::QueueFolder(folder);
    mfc::test::QueueModal([&](CWnd& w) {
        mfc::test::Click(w, IDC_TEMPLATE_BROWSE);
        // A file is chosen first so that the name field has something to lose when the default
        // entry is selected.
        Select(w, 4);
        EXPECT_EQ(Text(w, IDC_TEMPLATE_NAME), "plain");
        Select(w, 0);
        EXPECT_EQ(Text(w, IDC_TEMPLATE_NAME), "");
        mfc::test::Click(w, IDOK);
    });
    EXPECT_EQ(h.SelectTemplate(1), 1);
    EXPECT_TRUE(h.GetTemplatePath().IsEmpty());

    // Cancel, and a cancelled browser: nothing changes.
    h.SetTemplatePath("/kept/path.tpl");
    // An empty answer stands for a folder browser that the user cancelled.
    seam::QueueFolder(std::nullopt);
    mfc::test::QueueModal([&](CWnd& w) {
        const std::string before = Text(w, IDC_TEMPLATE_DIRECTORY);
        EXPECT_EQ(before, std::filesystem::current_path().string());   // an empty directory is the current one
        mfc::test::Click(w, IDC_TEMPLATE_BROWSE);
        EXPECT_EQ(Text(w, IDC_TEMPLATE_DIRECTORY), before);
        // The default entry would empty the path on OK; after Cancel the old path must still be
        // there.
        Select(w, 0);
        mfc::test::Click(w, IDCANCEL);
    });
    EXPECT_EQ(h.SelectTemplate(1), 0);
    EXPECT_EQ(h.GetTemplatePath(), "/kept/path.tpl");
}

TEST(GlyptraTemplates, WithoutTheDefaultANewNameMayBeTyped) {
    CGTemplateHolder h;
    h.SetTemplateExtension("tpl");
    // Backslashes in the chosen folder show that the path is rewritten with forward slashes.
    seam::QueueFolder(std::string("C:\\Templates\\Maps"));
    mfc::test::QueueModal([&](CWnd& w) {
        EXPECT_FALSE(ReadOnly(w, IDC_TEMPLATE_NAME));
        EXPECT_FALSE(ReadOnly(w, IDC_TEMPLATE_DESCRIPTION));
        mfc::test::Click(w, IDC_TEMPLATE_BROWSE);
        EXPECT_TRUE(Listed(w).empty());
        mfc::test::Type(w, IDC_TEMPLATE_NAME, "survey");
        mfc::test::Click(w, IDOK);
    });
    // The argument 0 leaves the default entry out of the list and opens the name and description
    // for typing; the calls with 1 do the opposite.
    EXPECT_EQ(h.SelectTemplate(0), 1);
    // A file that need not exist, with forward slashes only.
    EXPECT_EQ(h.GetTemplatePath(), "C:/Templates/Maps/survey.tpl");
    // The listed name of a file without a dot, or with only a leading one.
    EXPECT_EQ(CTemplateSelectDlg::ListedName("README"), "README");
    EXPECT_EQ(CTemplateSelectDlg::ListedName(".profile"), ".profile");
}
