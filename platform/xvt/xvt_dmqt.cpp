// The windowed form of the message dialogs.
#include "xvt/xvt_dm.h"
#include "xvt/xvt_qt.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>

namespace {

// Null when no window of the program is active; the dialog then opens without a parent.
QWidget* DialogParent() {
    QWidget* w = QApplication::activeWindow();
    return w;
}

class QtDialogBackend : public xvt::DialogBackend {
public:
    void Post(xvt::Gravity g, const std::string& text) override {
        xvt::qt::EnsureApp();
        QMessageBox::Icon icon = QMessageBox::Information;
        const char* title = "Note";
        switch (g) {
        case xvt::Gravity::Warning: icon = QMessageBox::Warning; title = "Warning"; break;
        case xvt::Gravity::Error: icon = QMessageBox::Critical; title = "Error"; break;
        case xvt::Gravity::Message: title = "Message"; break;
        // Note, like any gravity without a case of its own, keeps the information icon and the
        // title set above.
        default: break;
        }
        QMessageBox box(icon, title, QString::fromStdString(text), QMessageBox::Ok, DialogParent());
        box.exec();
    }
    int Ask(const std::string& text, const char* b1, const char* b2, const char* b3) override {
        xvt::qt::EnsureApp();
        QMessageBox box(QMessageBox::Question, "Question", QString::fromStdString(text), QMessageBox::NoButton,
                        DialogParent());
        const char* titles[3] = {b1, b2, b3};
        QAbstractButton* buttons[3] = {nullptr, nullptr, nullptr};
        // Each button stays in the slot of its argument, so left-out buttons don't shift the
        // answers: with "Yes", null and "Cancel", pressing Cancel answers 2, not 1.
        for (int i = 0; i < 3; ++i)
            if (titles[i] && *titles[i])
                buttons[i] = box.addButton(QString::fromLatin1(titles[i]), QMessageBox::AcceptRole);
        // With no titles at all the box still needs a way out; OK takes slot 0 and so answers 0.
        if (!buttons[0] && !buttons[1] && !buttons[2]) buttons[0] = box.addButton(QMessageBox::Ok);
        box.exec();
        for (int i = 0; i < 3; ++i)
            if (buttons[i] && box.clickedButton() == buttons[i]) return i;
        // Reached when the box ends without one of the slots' buttons; the caller then sees the
        // first answer, even if b1 was left out.
        return 0;
    }
    bool StringPrompt(const std::string& message, std::string& inOut) override {
        xvt::qt::EnsureApp();
        bool ok = false;
        QString s = QInputDialog::getText(DialogParent(), "Prompt", QString::fromStdString(message), QLineEdit::Normal,
                                          QString::fromStdString(inOut), &ok);
        // On cancel inOut keeps the default text it came with.
        if (ok) inOut = s.toStdString();
        return ok;
    }
    void Fatal(const std::string& text) override {
        xvt::qt::EnsureApp();
        QMessageBox box(QMessageBox::Critical, "Fatal Error", QString::fromStdString(text), QMessageBox::Ok,
                        DialogParent());
        box.exec();
        std::exit(EXIT_FAILURE);
    }
};

// Static storage, because the backend is installed by pointer and must outlive its use.
QtDialogBackend gQtDialogs;

} // namespace

void xvt::InstallWindowedDialogs() { xvt::SetDialogBackend(&gQtDialogs); }
