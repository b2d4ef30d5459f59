/*
 * Drives Qt's real file dialog through xvt::RunFileDialog without a user. RunWindowed turns the
 * seam off, queues a callback that runs inside the dialog's event loop, and turns the seam on
 * again once the answer is back. Each callback has to accept or reject the dialog, or the call
 * would not return.
 */
#include "xvt/xvt_fdlg.h"
#include "xvt/xvt_seam.h"
#include "xvt/xvt_win.h"

#include "testsupport.h"

#include <QApplication>
#include <QFileDialog>
#include <QTimer>

namespace {

// Runs the windowed dialog with the seam off; act answers it once it shows.
std::optional<std::string> RunWindowed(const xvt::FileDialogRequest& r, std::function<void(QFileDialog*)> act) {
    xvt::AppInit(0, nullptr);
    xvt::seam::Disable();
    // Queued before RunFileDialog because that call blocks; the references it captures stay valid
    // until then.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) {
            // Without an active modal widget the top-level windows are searched; d ends up null if
            // none is a file dialog.
            for (QWidget* w : QApplication::topLevelWidgets())
                if ((d = qobject_cast<QFileDialog*>(w))) break;
        }
        ASSERT_NE(d, nullptr);
        act(d);
    });
    auto answer = xvt::RunFileDialog(r);
    xvt::seam::Enable();
    return answer;
}

} // namespace

TEST(RunFileDialog, ShowsQtsDialogWithTheFilterAndAnswersTheChosenPath) {
    kst::test::TempDir tmp;
    kst::test::WriteText(tmp.file("SURVEY.PAR"), "x");
    xvt::FileDialogRequest r;
    r.title = "Select project";
    r.filterDescription = "Open file <par>";
    r.pattern = "*.par";
    r.defaultExtension = "txt";
    r.directory = tmp.path().string();
    auto chosen = RunWindowed(r, [&](QFileDialog* d) {
        EXPECT_EQ(d->windowTitle().toStdString(), "Select project");
        EXPECT_EQ(d->nameFilters().join(";").toStdString(), "Open file <par> (*.par *.PAR)");
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(d->directory().absolutePath().toStdString(), tmp.path().string());
        d->selectFile(QString::fromStdString(tmp.file("SURVEY.PAR")));
        // QFileDialog makes accept protected, so it is called through QDialog, where it is public
        // and still dispatches to the override.
        static_cast<QDialog*>(d)->accept();
    });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, tmp.file("SURVEY.PAR"));

    r.open = false;
    r.name = "new";
    auto saved = RunWindowed(r, [&](QFileDialog* d) {
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        static_cast<QDialog*>(d)->accept();   // the proposed name, with the default extension
    });
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, tmp.file("new.txt"));

    auto cancelled = RunWindowed(r, [](QFileDialog* d) { d->reject(); });
    EXPECT_FALSE(cancelled);
}
