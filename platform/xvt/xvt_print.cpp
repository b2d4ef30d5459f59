// Printing on QPrinter.
#include "xvt/xvt_print.h"
#include "xvt/xvt_qt.h"
#include "xvt/xvt_dm.h"
#include "xvt/xvt_fdlg.h"
#include "xvt/xvt_seam.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <set>

// Runs print jobs on a QPrinter or into images, with a hidden window as the drawing target. A job
// goes through xvt_print_create_win, then pairs of open and close page, then xvt_print_end_job;
// the window must be destroyed before the record can start another. On a printer one painter lasts
// from the first page to the end of the job, while each image page has a painter of its own. The
// record's flags keep these calls in order, and a call out of turn returns FALSE or null.
struct XvtPrintRecord {
    std::unique_ptr<QPrinter> printer;
    // Set while a job window exists; EndPrintJob clears it.
    WINDOW win = nullptr;
    bool pageOpen = false;
    // True once a painter has begun on the printer; it stays false for image pages.
    bool started = false;
    // Counts closed pages over the record's whole life; a new job does not reset it.
    int pages = 0;
    // Pages into images (for tests and measurements).
    bool toImages = false;
    QSize imageSize;
    int imageDpi = 0;
    std::vector<QImage> images;   // the first imagesUsed are the last job's pages
    std::size_t imagesUsed = 0;
};

namespace {
// The live records. Functions that take a record look it up here before touching it, so a null or
// destroyed one is refused rather than read.
std::set<XvtPrintRecord*> gRecords;

// The print window needs a handler but has nothing to react to, so its events are ignored.
struct PrintHandler : xvt::EventHandler {
    void OnEvent(WINDOW, const EVENT&) override {}
};
PrintHandler gPrintHandler;
// Pages to open before one fails (tests); -1: none fails.
int gFailPageAfter = -1;
} // namespace

PRINT_RCD xvt_print_create(long* size) {
    xvt::qt::EnsureApp();
    auto* r = new XvtPrintRecord;
    r->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    r->printer->setResolution(600);
    r->printer->setPageSize(QPageSize(QPageSize::A4));
    r->printer->setPageOrientation(QPageLayout::Portrait);
    // With full page off, the origin is the corner of the printable area, which matches the
    // paintRectPixels size that is reported and drawn on.
    r->printer->setFullPage(false);
    gRecords.insert(r);
    if (size) *size = static_cast<long>(sizeof(XvtPrintRecord));
    return r;
}

void xvt_print_destroy(PRINT_RCD rcd) {
    if (!gRecords.count(rcd)) return;
    // The window goes while the record is still listed, because EndPrintJob finds the record
    // through gRecords.
    if (rcd->win) xvt_vobj_destroy(rcd->win);
    gRecords.erase(rcd);
    delete rcd;
}

BOOLEAN xvt_print_is_valid(PRINT_RCD rcd) { return (gRecords.count(rcd) && rcd->printer->isValid()) ? TRUE : FALSE; }

void xvt_print_set_output_file(PRINT_RCD rcd, const char* pdf_path) {
    if (!gRecords.count(rcd)) return;
    rcd->printer->setOutputFormat(QPrinter::PdfFormat);
    // A null path clears the name, so xvt_print_choose_output no longer takes the file as chosen.
    rcd->printer->setOutputFileName(pdf_path ? QString::fromLocal8Bit(pdf_path) : QString());
}

void xvt_print_set_image_pages(PRINT_RCD rcd, long width, long height, long dpi) {
    // The upper limit of 32767 keeps a page's size within the short values of
    // xvt_image_get_dimensions.
    if (!gRecords.count(rcd) || width < 1 || height < 1 || dpi < 1 || width > 32767 || height > 32767) return;
    rcd->toImages = true;
    rcd->imageSize = QSize(static_cast<int>(width), static_cast<int>(height));
    rcd->imageDpi = static_cast<int>(dpi);
}

XVT_IMAGE xvt_print_get_page_image(PRINT_RCD rcd, int index) {
    // Images beyond imagesUsed may still hold pages of an earlier, longer job, so the limit is
    // that count and not the vector's size.
    if (!gRecords.count(rcd) || index < 0 || static_cast<std::size_t>(index) >= rcd->imagesUsed) return nullptr;
    return xvt::qt::ImageOf(rcd->images[static_cast<std::size_t>(index)]);
}

BOOLEAN xvt_app_escape(int code, PRINT_RCD rcd, long* ph, long* pw, long* vres, long* hres) {
    if (code != XVT_ESC_GET_PRINTER_INFO || !gRecords.count(rcd)) return FALSE;
    if (rcd->toImages) {
        if (ph) *ph = rcd->imageSize.height();
        if (pw) *pw = rcd->imageSize.width();
        if (vres) *vres = rcd->imageDpi;
        if (hres) *hres = rcd->imageDpi;
        return TRUE;
    }
    // The printable area in printer pixels: at the default 600 dpi, each inch of it counts as 600.
    QRect page = rcd->printer->pageLayout().paintRectPixels(rcd->printer->resolution());
    if (ph) *ph = page.height();
    if (pw) *pw = page.width();
    if (vres) *vres = rcd->printer->resolution();
    if (hres) *hres = rcd->printer->resolution();
    return TRUE;
}

namespace xvt::qt {
// The print window draws through the record's painter.
void AttachPrinter(WINDOW win, QPainter* painter, const QSize& size);
void DetachPrinter(WINDOW win);
} // namespace xvt::qt

BOOLEAN xvt_print_has_printer() {
    xvt::qt::EnsureApp();
    return QPrinterInfo::availablePrinterNames().isEmpty() ? FALSE : TRUE;
}

BOOLEAN xvt_dm_post_page_setup(PRINT_RCD rcd) {
    if (!xvt_print_is_valid(rcd)) return FALSE;
    // With the seam on, a question that can be answered by script takes the place of Qt's dialog;
    // answer 0 counts as accepted.
    if (xvt::seam::Enabled()) return xvt_dm_post_ask("OK", "Cancel", nullptr, "Page Setup") == 0 ? TRUE : FALSE;
    QPageSetupDialog dialog(rcd->printer.get());
    return dialog.exec() == QDialog::Accepted ? TRUE : FALSE;
}

BOOLEAN xvt_print_choose_output(PRINT_RCD rcd, const char* job_name) {
    if (!xvt_print_is_valid(rcd)) return FALSE;
    // Nothing is asked when the output is already settled: image pages, a file name set earlier,
    // or a native format with a printer installed.
    if (rcd->toImages || !rcd->printer->outputFileName().isEmpty() ||
        (rcd->printer->outputFormat() != QPrinter::PdfFormat && xvt_print_has_printer()))
        return TRUE;
    // No printer: the pages go into a PDF file of the user's choice.
    xvt::FileDialogRequest request;
    request.open = false;
    request.filterDescription = "PDF file <pdf>";
    request.pattern = "*.pdf";
    request.defaultExtension = "pdf";
    // The proposed name is the job's with the extension added: "Survey" gives "Survey.pdf".
    request.name = std::string(job_name ? job_name : "") + ".pdf";
    std::optional<std::string> path = xvt::RunFileDialog(request);
    // Cancelling leaves the printer's settings alone, and xvt_print_create_win then makes no
    // window.
    if (!path) return FALSE;
    rcd->printer->setOutputFormat(QPrinter::PdfFormat);
    rcd->printer->setOutputFileName(QString::fromLocal8Bit(path->c_str()));
    return TRUE;
}

std::string xvt_print_get_output_file(PRINT_RCD rcd) {
    if (!gRecords.count(rcd) || rcd->toImages) return std::string();
    return rcd->printer->outputFileName().toLocal8Bit().toStdString();
}

WINDOW xvt_print_create_win(PRINT_RCD rcd, const char* job_name) {
    if (!xvt_print_is_valid(rcd) || rcd->win) return nullptr;
    // Only the count is reset; the images stay allocated for the new job. Pages of the last job
    // can no longer be fetched from here on.
    if (rcd->toImages) rcd->imagesUsed = 0;
    else if (!xvt_print_choose_output(rcd, job_name)) return nullptr;
    // The name is set before any painter begins on the printer, since that is when Qt starts the
    // document.
    rcd->printer->setDocName(QString::fromLocal8Bit(job_name ? job_name : ""));
    long ph = 0, pw = 0, vres = 0, hres = 0;
    xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres);
    RCT r;
    xvt_rect_set(&r, 0, 0, 1, 1);   // no surface: it draws on the pages
    rcd->win = xvt_win_create(W_DOC, &r, job_name, 0, reinterpret_cast<WINDOW>(xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_WINDOW)),
                              WSF_NO_MENUBAR, EM_NONE, &gPrintHandler, 0);
    xvt_vobj_set_visible(rcd->win, FALSE);
    if (XvtWindow* w = xvt::qt::Get(rcd->win)) {
        w->print_size = QSize(static_cast<int>(pw), static_cast<int>(ph));
        // Scale from screen to print units: 600 dpi on a 96 dpi screen gives 6.25. The lower bound
        // of 1 avoids dividing by zero.
        w->print_sx = static_cast<double>(hres) / std::max(1L, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_HRES));
        w->print_sy = static_cast<double>(vres) / std::max(1L, xvt_vobj_get_attr(NULL_WIN, ATTR_SCREEN_VRES));
    }
    rcd->started = false;
    return rcd->win;
}

BOOLEAN xvt_print_open_page(PRINT_RCD rcd) {
    if (!gRecords.count(rcd) || !rcd->win || rcd->pageOpen) return FALSE;
    XvtWindow* w = xvt::qt::Get(rcd->win);
    if (!w) return FALSE;
    // With a setting of 2, two calls pass while the counter falls to 0; the third fails and leaves
    // it at -1, so later pages open again.
    if (gFailPageAfter >= 0 && gFailPageAfter-- == 0) return FALSE;
    if (rcd->toImages) {
        // Each page is an image of its own, painted until the page closes;
        // the images of an earlier job are painted again.
        if (rcd->imagesUsed == rcd->images.size()) rcd->images.emplace_back(rcd->imageSize, QImage::Format_RGB32);
        // The reference is taken after emplace_back, which may move the whole vector.
        QImage& page = rcd->images[rcd->imagesUsed];
        // A kept image can have an older size if xvt_print_set_image_pages was called between
        // jobs.
        if (page.size() != rcd->imageSize) page = QImage(rcd->imageSize, QImage::Format_RGB32);
        page.fill(Qt::white);
        // Dots per inch to dots per metre, rounded: 300 / 0.0254 is about 11811.02 and gives
        // 11811.
        const int dpm = static_cast<int>(rcd->imageDpi / 0.0254 + 0.5);
        page.setDotsPerMeterX(dpm);
        page.setDotsPerMeterY(dpm);
        auto* p = new QPainter;
        if (!p->begin(&page)) {
            delete p;
            return FALSE;
        }
        // Counted only once painting has begun, so a page that failed to open cannot be fetched.
        ++rcd->imagesUsed;
        xvt::qt::AttachPrinter(rcd->win, p, rcd->imageSize);
        rcd->pageOpen = true;
        return TRUE;
    }
    // Beginning a painter on the printer opens the first page by itself, so newPage is called only
    // from the second page on.
    if (!rcd->started) {
        auto* p = new QPainter;
        if (!p->begin(rcd->printer.get())) {
            delete p;
            return FALSE;
        }
        rcd->started = true;
        xvt::qt::AttachPrinter(rcd->win, p, rcd->printer->pageLayout().paintRectPixels(rcd->printer->resolution()).size());
    } else if (w->print_painter && !rcd->printer->newPage()) {
        return FALSE;
    }
    rcd->pageOpen = true;
    return TRUE;
}

BOOLEAN xvt_print_close_page(PRINT_RCD rcd) {
    if (!gRecords.count(rcd) || !rcd->pageOpen) return FALSE;
    rcd->pageOpen = false;
    // An image is finished with its page, so its painter goes now. The printer's painter must
    // stay, as ending it would end the document.
    if (rcd->toImages) xvt::qt::DetachPrinter(rcd->win);
    ++rcd->pages;
    return TRUE;
}

BOOLEAN xvt_print_end_job(PRINT_RCD rcd) {
    if (!gRecords.count(rcd) || !rcd->win) return FALSE;
    // An open page must be closed first; the job is left as it was and can still be ended later.
    if (rcd->pageOpen) return FALSE;
    XvtWindow* w = xvt::qt::Get(rcd->win);
    bool ok = true;
    if (!rcd->toImages && w && w->print_painter) {
        // The file or the printer takes the last of the output here.
        ok = w->print_painter->end();
        w->print_painter.reset();
    }
    // The window stays attached to the record, so xvt_print_create_win refuses a new job until
    // that window is destroyed.
    rcd->started = false;
    return ok ? TRUE : FALSE;
}

int xvt_print_get_page_count(PRINT_RCD rcd) { return gRecords.count(rcd) ? rcd->pages : 0; }

namespace xvt::qt {
void EndPrintJob(WINDOW win) {
    for (XvtPrintRecord* r : gRecords) {
        if (r->win != win) continue;
        // The painter is detached before the record forgets the window. Finished page images stay
        // and can still be fetched.
        DetachPrinter(win);
        r->win = nullptr;
        r->started = false;
        r->pageOpen = false;
    }
}
} // namespace xvt::qt

namespace xvt::test {
// The number is how many pages may still open before one fails; any negative value turns this off.
void FailPrintPageAfter(int pages) { gFailPageAfter = pages < 0 ? -1 : pages; }
} // namespace xvt::test
