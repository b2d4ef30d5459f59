// Printing queued pages of views.
#include "powerpp/printmgr.h"

#include "powerpp/scroller.h"
#include "powerpp/window.h"

#include <algorithm>

BOOLEAN CPrintMgr::Print(PRINT_RCD rcd, const RWCString& jobName) {
    std::vector<Entry> queue;
    queue.swap(queue_);
    failed_ = false;
    if (queue.empty() || !xvt_print_is_valid(rcd)) return FALSE;
    long ph = 0, pw = 0, vres = 0, hres = 0;
    if (!xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres) || hres <= 0 || vres <= 0) return FALSE;
    const double sx = static_cast<double>(hres) / std::max(1L, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HRES));
    const double sy = static_cast<double>(vres) / std::max(1L, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_VRES));
    WINDOW job = xvt_print_create_win(rcd, jobName.data());
    if (!job) return FALSE;
    xvt_print_set_scale(job, sx, sy);
    const CRect page(0, 0, static_cast<float>(pw / sx), static_cast<float>(ph / sy));
    // A window of the job that the views draw on while they are printed.
    auto* temp = new CWindow(nullptr, job, 0);
    temp->DoSize(page);
    BOOLEAN ok = TRUE;
    for (const Entry& e : queue) {
        if (!e.view) continue;
        CSubview* home = e.view->GetEnclosure();
        const CRect frame = e.view->GetFrame();
        if (home) home->RemoveSubview(e.view);
        temp->AddSubview(e.view);
        e.view->DoSize(page);
        ok = xvt_print_open_page(rcd);
        if (ok) {
            e.view->DoPrintDraw(e.page);
            ok = xvt_print_close_page(rcd);
        }
        temp->RemoveSubview(e.view);
        if (home) home->AddSubview(e.view);
        e.view->DoSize(frame);
        if (!ok) break;
    }
    // A job whose output fails at its end failed as well.
    if (!xvt_print_end_job(rcd)) ok = FALSE;
    failed_ = !ok;
    delete temp;
    xvt_vobj_destroy(job);
    return ok;
}
