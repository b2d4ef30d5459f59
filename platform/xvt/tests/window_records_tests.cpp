// Window records: a destroyed window's record is freed once its widgets are
// gone, so a program that opens and closes windows for days does not grow;
// a handle kept after its window went never names a later window.
#include "xvt/xvt_test.h"
#include "xvt/xvt_win.h"

#include "testsupport.h"

#include <QApplication>

#include <algorithm>
#include <vector>

namespace {

WINDOW Screen() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW)); }
WINDOW Task() { return reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_TASK_WINDOW)); }

// Lets the event loop delete what was given up.
void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        xvt_app_process_pending_events();
    }
}

} // namespace

TEST(WindowRecords, DestroyedWindowsAreFreedAndTheirHandlesStayStale) {
    RCT r{10, 10, 110, 90};
    const WINDOW task = Task();
    WINDOW first = xvt_win_create(W_DOC, &r, "first", 0, task, 0, EM_ALL, nullptr, 0);
    ASSERT_TRUE(xvt_vobj_is_valid(first));
    xvt_vobj_destroy(first);
    Settle();
    const long before = xvt::test::WindowRecords();

    std::vector<WINDOW> seen;
    for (int round = 0; round < 200; ++round) {
        const WIN_TYPE type = round % 3 == 0 ? W_DOC : W_MODAL;
        WINDOW w = round % 2 ? xvt_pmap_create(Screen(), 20, 20)
                             : xvt_win_create(type, &r, "window", 0, round % 4 ? Screen() : task, 0, EM_ALL,
                                              nullptr, 0);
        ASSERT_TRUE(xvt_vobj_is_valid(w));
        EXPECT_NE(w, first);
        seen.push_back(w);
        xvt_vobj_destroy(w);
        EXPECT_FALSE(xvt_vobj_is_valid(w));
        if (round % 10 == 9) Settle();
    }
    Settle();
    WINDOW last = xvt_pmap_create(Screen(), 20, 20);   // frees what is left
    EXPECT_LE(xvt::test::WindowRecords(), before + 1);
    // No handle came twice, and none of them names a window now.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    for (WINDOW w : seen) EXPECT_FALSE(xvt_vobj_is_valid(w));
    EXPECT_FALSE(xvt_vobj_is_valid(first));
    EXPECT_TRUE(xvt_vobj_is_valid(last));
    xvt_vobj_destroy(last);
}
