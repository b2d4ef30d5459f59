// Printing: a print record (printer, page and resolution), the page and
// resolution escape, and a print window whose drawing goes onto the pages
// of a print job.
#pragma once

#include "xvt/xvt_image.h"
#include "xvt/xvt_win.h"

#include <string>

struct XvtPrintRecord;
using PRINT_RCD = XvtPrintRecord*;

// Escape code: page height, page width, vertical and horizontal resolution.
inline constexpr int XVT_ESC_GET_PRINTER_INFO = 4000;

// A record for the default printer (A4, portrait, 600 dpi); *size gets the
// record's size.
PRINT_RCD xvt_print_create(long* size);
void xvt_print_destroy(PRINT_RCD rcd);
BOOLEAN xvt_print_is_valid(PRINT_RCD rcd);
// Prints into a PDF file instead of the printer.
void xvt_print_set_output_file(PRINT_RCD rcd, const char* pdf_path);
// Prints into images instead: pages of width x height printer pixels at the
// resolution (dots per inch), kept by the record until the next job starts.
void xvt_print_set_image_pages(PRINT_RCD rcd, long width, long height, long dpi);
// A copy of page index of the last job into images (the caller destroys
// it); null when there is no such page.
XVT_IMAGE xvt_print_get_page_image(PRINT_RCD rcd, int index);
// For XVT_ESC_GET_PRINTER_INFO: page height and width in printer pixels and
// the vertical and horizontal resolution in dots per inch.
BOOLEAN xvt_app_escape(int code, PRINT_RCD rcd, long* ph, long* pw, long* vres, long* hres);

// The page-setup dialog on the record: TRUE when the user confirmed it (the
// record then holds the chosen paper and orientation). With the test seam
// on, the answer is the next queued answer (0 "OK", 1 "Cancel").
BOOLEAN xvt_dm_post_page_setup(PRINT_RCD rcd);
// Whether the machine has a printer installed.
BOOLEAN xvt_print_has_printer();

// Asks in the save dialog for the PDF file a job titled job_name goes into
// when the machine has no printer and the record prints into no file yet:
// FALSE when the user cancelled. TRUE at once otherwise.
BOOLEAN xvt_print_choose_output(PRINT_RCD rcd, const char* job_name);
// The PDF file the record prints into; empty when it prints on a printer
// or into images.
std::string xvt_print_get_output_file(PRINT_RCD rcd);

// A print job titled job_name. Without an installed printer and without an
// output file, the job writes a PDF file chosen in the save dialog
// (cancelled: no job).: draw on the returned window between
// xvt_print_open_page and xvt_print_close_page, one page at a time;
// destroying the window ends the job. Null when the job cannot start.
// The window draws in printer pixels; fonts are in points, so texts come out
// as large as on the screen, and texts are measured in printer pixels.
WINDOW xvt_print_create_win(PRINT_RCD rcd, const char* job_name);
BOOLEAN xvt_print_open_page(PRINT_RCD rcd);
BOOLEAN xvt_print_close_page(PRINT_RCD rcd);
// Ends the job's output (before its window is destroyed): TRUE when every
// page reached the printer or file, FALSE when the output failed.
BOOLEAN xvt_print_end_job(PRINT_RCD rcd);
// Pages finished by the record's jobs so far.
int xvt_print_get_page_count(PRINT_RCD rcd);

namespace xvt::test {
// The page opened after `pages` more pages fail to open (0: the next page);
// -1 switches the failure off. Stands for a printer or file that gives out in
// the middle of a job.
void FailPrintPageAfter(int pages);
} // namespace xvt::test
