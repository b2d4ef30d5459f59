// The "ASCII File Conversion" dialog: moving names, removing exactly the
// name chosen, Cancel, the directory list and the file type.
#include "surveydata/conversion/xFileDialog.h"

#include "core/PathHelpers.h"
#include "powerpp/testkit.h"
#include "rw/filepath.h"
#include "testsupport.h"
#include "ui/xButton.h"
#include "xvt/xvt_fsys.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct Folder {
    pp::test::AppFixture fx;
    kst::test::TempDir dir;
    Folder() {
        fs::create_directory(dir.path() / "sub");
        for (const char* n : {"a.xyz", "data.xyz", "c.xyz", "n.asc", "sub/far.xyz"}) kst::test::WriteText(dir.file(n), "1\n");
        DIRECTORY d{};
        xvt_fsys_convert_str_to_dir(dir.path().string().c_str(), &d);
        xvt_fsys_set_dir(&d);
    }
};

// Runs the dialog on the pattern with the action, then presses the key.
std::vector<RWCString> RunDialog(const char* pattern, std::function<void(xFileDialog*)> action, int key = K_ENTER) {
    std::vector<RWCString> result;
    pp::test::ModalScript script;
    script.WhenTitle("ASCII File Conversion", [&](CWindow* w) {
        auto* d = static_cast<xFileDialog*>(w);
        action(d);
        pp::test::Key(d, key);
    });
    auto* d = new xFileDialog(nullptr);
    d->SetFilter(pattern);
    d->SelectFiles(&result);
    EXPECT_EQ(script.Ran(), 1);
    return result;
}

void Pick(NListBox* l, int i) {
    l->SelectAll(FALSE);
    l->SelectItem(i);
}

std::vector<std::string> Names(NListBox* l) {
    std::vector<std::string> v;
    for (int i = 0; i < l->GetCount(); ++i) v.push_back(l->GetItem(i).data());
    return v;
}

std::vector<std::string> FileNames(const std::vector<RWCString>& paths) {
    std::vector<std::string> v;
    for (const auto& p : paths) v.push_back(GetFileName(p).data());
    return v;
}

} // namespace

TEST(FileDialog, AddRemoveAndTheExactNameRemoved) {
    Folder f;
    auto result = RunDialog("*.xyz", [](xFileDialog* d) {
        EXPECT_EQ(Names(d->GetAvailableList()), (std::vector<std::string>{"a.xyz", "c.xyz", "data.xyz"}));
        Pick(d->GetAvailableList(), 2);   // data.xyz
        d->DoCommand(xFileDialog::kAvailableSelectCmd, d);
        d->DoCommand(xFileDialog::kAddCmd, d);
        Pick(d->GetAvailableList(), 0);   // a.xyz
        d->DoCommand(xFileDialog::kAddCmd, d);
        EXPECT_EQ(Names(d->GetChosenList()), (std::vector<std::string>{"data.xyz", "a.xyz"}));
        // Removing a.xyz takes out its own path, not data.xyz's.
        Pick(d->GetChosenList(), 1);
        d->DoCommand(xFileDialog::kChosenSelectCmd, d);
        EXPECT_TRUE(d->GetButton(xFileDialog::kRemoveCmd)->IsEnabled());
        d->DoCommand(xFileDialog::kRemoveCmd, d);
        EXPECT_EQ(Names(d->GetAvailableList()), (std::vector<std::string>{"a.xyz", "c.xyz"}));
        EXPECT_TRUE(d->GetButton(xFileDialog::kConvertCmd)->IsEnabled());
    });
    EXPECT_EQ(FileNames(result), std::vector<std::string>{"data.xyz"});
    ASSERT_EQ(result.size(), 1u);
    EXPECT_TRUE(fs::exists(kst::ResolvePath(result[0].data())));

    // Cancel (Esc) leaves the list empty; Enter does nothing while Convert is off.
    result = RunDialog("*.xyz", [](xFileDialog* d) {
        pp::test::Key(d, K_ENTER);   // nothing chosen: Convert is disabled
        d->DoCommand(xFileDialog::kAddAllCmd, d);
    }, K_ESC);
    EXPECT_TRUE(result.empty());
}

TEST(FileDialog, FilesFromTwoFoldersAndTheDirectoryList) {
    Folder f;
    auto result = RunDialog("*.xyz", [&](xFileDialog* d) {
        const auto& dirs = d->GetDirectoryEntries();
        ASSERT_GE(dirs.size(), 2u);
        EXPECT_EQ(dirs[0], "sub");
        EXPECT_EQ(dirs[1], RWCString(f.dir.path().string().c_str()));
        // The parents follow up to the root, which is not offered.
        EXPECT_EQ(dirs.back(), RWCString(f.dir.path().parent_path().string().c_str()));
        EXPECT_EQ(d->GetDriveList()->GetSelectedText(), "/");
        Pick(d->GetAvailableList(), 0);
        d->DoCommand(xFileDialog::kAddCmd, d);   // a.xyz here
        d->GetDirectoryList()->ChooseItem(0);     // into sub
        EXPECT_EQ(Names(d->GetAvailableList()), std::vector<std::string>{"far.xyz"});
        d->DoCommand(xFileDialog::kAddAllCmd, d);
        // RemoveAll brings back only the current folder's names.
        d->DoCommand(xFileDialog::kRemoveAllCmd, d);
        EXPECT_EQ(Names(d->GetAvailableList()), std::vector<std::string>{"far.xyz"});
        EXPECT_FALSE(d->GetButton(xFileDialog::kConvertCmd)->IsEnabled());
        d->DoCommand(xFileDialog::kAddAllCmd, d);
        d->GetFileTypeList()->ChooseItem(1);
        EXPECT_EQ(d->GetAvailableLabel()->GetText(), "Available BINARY files");
    });
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(fs::path(kst::ResolvePath(result[0].data())), f.dir.path() / "sub" / "far.xyz");
    EXPECT_EQ(xFileDialog::GetFileType(), 1);
    EXPECT_EQ(xFileDialog::GetFileTypeName(), "BINARY");
    // The next dialog starts with the type chosen.
    RunDialog("*.xyz", [](xFileDialog* d) { EXPECT_EQ(d->GetFileTypeList()->GetSelectPosition(), 1);
                                      d->GetFileTypeList()->ChooseItem(0); }, K_ESC);
    // At the root the root itself is offered.
    DIRECTORY root{};
    xvt_fsys_convert_str_to_dir("/", &root);
    xvt_fsys_set_dir(&root);
    RunDialog("*.none", [](xFileDialog* d) {
        EXPECT_EQ(d->GetDirectoryEntries().back(), "/");
        EXPECT_EQ(d->GetAvailableList()->GetCount(), 0);
        EXPECT_FALSE(d->GetButton(xFileDialog::kAddAllCmd)->IsEnabled());
    }, K_ESC);
}
