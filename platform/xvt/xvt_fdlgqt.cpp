// The file dialog on Qt, installed with the windowed dialogs.
#include "xvt/xvt_fdlg.h"

#include "xvt/xvt_qt.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace xvt {

namespace {

// The filter's pattern as written and in both cases, so that survey files
// named in capitals ("LINE1.BIN") show under "*.bin" as they do on Windows.
QString PatternsOf(const std::string& pattern) {
    const QString p = QString::fromStdString(pattern);
    QStringList all{p};
    for (const QString& v : {p.toLower(), p.toUpper()})
        if (!all.contains(v)) all << v;
    return all.join(' ');
}

} // namespace

std::optional<std::string> RunQtFileDialog(const FileDialogRequest& request) {
    // Without a window system nobody can choose: the dialog is cancelled.
    if (!AppInitialized() || !QApplication::instance()) return std::nullopt;

    QWidget* parent = request.owner ? qt::TopOf(request.owner) : QApplication::activeWindow();
    QFileDialog dialog(parent, QString::fromStdString(request.title), QString::fromStdString(request.directory));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The question about replacing an existing file is the caller's.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.pattern.empty())
        dialog.setNameFilter(QString::fromStdString(request.filterDescription) + " (" + PatternsOf(request.pattern) +
                             ")");
    if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.name.empty()) dialog.selectFile(QString::fromStdString(request.name));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.first().toStdString();
}

} // namespace xvt
