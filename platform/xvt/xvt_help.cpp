// Help files of our own text format, shown in a read-only text window.
#include "xvt/xvt_help.h"
#include "xvt/xvt_qt.h"

#include <QPlainTextEdit>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace xvt::test {
// Reads a help text into a map of topics by number and serves them from memory, as a string or in
// a window. The caller gives the opened object back to xvt_help_close_helpfile, which deletes the
// window too. That window is made at the first display and reused, so a file shows one topic at a
// time.
void SetLastHelpTopic(long t);
}

struct XvtHelpFile {
    struct Topic {
        std::string title;
        std::string text;
    };
    std::map<long, Topic> topics;
    // QPointer turns null when Qt deletes the widget, so a later display makes a new one and
    // closing does not delete it twice.
    QPointer<QPlainTextEdit> view;
};

XVT_HELP_INFO xvt_help_open_path(const char* path) {
    if (!path) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    auto* h = new XvtHelpFile;
    XvtHelpFile::Topic* cur = nullptr;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The number starts after these 7 characters: "#topic 12  Maps" gives id 12 and title
        // "Maps".
        if (line.rfind("#topic ", 0) == 0) {
            char* end = nullptr;
            long id = std::strtol(line.c_str() + 7, &end, 10);
            std::string title = end ? end : "";
            while (!title.empty() && title.front() == ' ') title.erase(title.begin());
            // Map nodes do not move, so cur stays valid as topics are added. A repeated number
            // continues the earlier text under the new title.
            cur = &h->topics[id];
            cur->title = title.empty() ? "Help" : title;
            continue;
        }
        if (!line.empty() && line[0] == '#') continue;
        if (cur) cur->text += line + "\n";
    }
    if (h->topics.empty()) {
        delete h;
        return nullptr;
    }
    return h;
}

XVT_HELP_INFO xvt_help_open_helpfile(const FILE_SPEC* fs, unsigned long) {
    if (!fs) return nullptr;
    std::string path = fs->dir.path;
    if (!path.empty() && path.back() != '/') path += '/';
    path += fs->name;
    return xvt_help_open_path(path.c_str());
}

BOOLEAN xvt_help_display_topic(XVT_HELP_INFO h, long topic) {
    if (!h) return FALSE;
    auto it = h->topics.find(topic);
    if (it == h->topics.end()) return FALSE;
    xvt::test::SetLastHelpTopic(topic);
    xvt::qt::EnsureApp();
    if (!h->view) {
        h->view = new QPlainTextEdit;
        h->view->setReadOnly(true);
        h->view->resize(480, 360);
    }
    h->view->setWindowTitle(QString::fromStdString(it->second.title));
    h->view->setPlainText(QString::fromStdString(it->second.text));
    h->view->show();
    h->view->raise();
    return TRUE;
}

void xvt_help_close_helpfile(XVT_HELP_INFO h) {
    if (!h) return;
    if (h->view) delete h->view.data();
    delete h;
}

const char* xvt_help_get_topic_text(XVT_HELP_INFO h, long topic) {
    if (!h) return "";
    auto it = h->topics.find(topic);
    // The pointer leads into the topic itself and is valid only until the file is closed.
    return it == h->topics.end() ? "" : it->second.text.c_str();
}
