// Printing queued pages of views.
#include "powerpp/printmgr.h"

#include "powerpp/scroller.h"
#include "powerpp/window.h"

BOOLEAN CPrintMgr::Print(PRINT_RCD rcd, const RWCString& jobName) {
    std::vector<Entry> queue;
    queue.swap(queue_);
    failed_ = false;
    if (queue.empty() || !xvt_print_is_valid(rcd)) return FALSE;
    long ph = 0, pw = 0;
    if (!xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, nullptr, nullptr) || pw <= 0 || ph <= 0) return FALSE;
    WINDOW job = xvt_print_create_win(rcd, jobName.data());
    if (!job) return FALSE;
    // A window of the job that the views draw on while they are printed.
    // It draws in printer pixels; the views keep the units of their own
    // window, whose printer mapping takes their drawing there, and see the
    // page in those units.
    auto* temp = new CWindow(nullptr, job, 0);
    BOOLEAN ok = TRUE;
    for (const Entry& e : queue) {
        if (!e.view) continue;
        CSubview* home = e.view->GetEnclosure();
        const CRect frame = e.view->GetFrame();
        CUnits* units = e.view->GetUnits();
        // The page in the units' printer mapping, whatever output they have now.
        CRect page(0, 0, static_cast<float>(pw), static_cast<float>(ph));
        if (units && units->GetHPrinterMapping() > 0 && units->GetVPrinterMapping() > 0)
            page = CRect(0, 0, pw / units->GetHPrinterMapping(), ph / units->GetVPrinterMapping());
        temp->SetUnits(units);
        temp->DoSize(page);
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
    temp->SetUnits(nullptr);
    // A job whose output fails at its end failed as well.
    if (!xvt_print_end_job(rcd)) ok = FALSE;
    failed_ = !ok;
    delete temp;
    xvt_vobj_destroy(job);
    return ok;
}
