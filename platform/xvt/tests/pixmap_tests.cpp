// Offscreen pixmaps, window font sizes, and images filled and copied from
// a pixmap.
#include "xvt/xvt_image.h"
#include "xvt/xvt_print.h"
#include "xvt/xvt_test.h"
#include "xvt/xvt_win.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(Pixmap, DrawsRecordsAndReadsBackLikeAWindow) {
    // A width of zero makes no pixmap and gives the null window.
    EXPECT_EQ(xvt_pmap_create(NULL_WIN, 0, 10), NULL_WIN);
    WINDOW pm = xvt_pmap_create(NULL_WIN, 40, 30);
    ASSERT_NE(pm, NULL_WIN);
    RCT r;
    xvt_vobj_get_client_rect(pm, &r);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 30);
    // A new pixmap starts out white. The mask drops the top byte, so only the red, green and blue
    // parts are compared.
    EXPECT_EQ(xvt::test::PixelAt(pm, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    std::vector<xvt::test::DrawOp> ops;
    // Drawing calls are written into the caller's vector until StopRecording, so the vector has to
    // live that long.
    xvt::test::StartRecording(pm, &ops);
    DRAW_CTOOLS t;
    // The tools are read, changed and set back as a whole, which leaves the settings not named
    // here as they were.
    xvt_dwin_get_draw_ctools(pm, &t);
    t.brush.color = COLOR_RED;
    t.pen.color = COLOR_RED;
    xvt_dwin_set_draw_ctools(pm, &t);
    RCT box;
    xvt_rect_set(&box, 10, 10, 20, 20);
    xvt_dwin_draw_rect(pm, &box);
    xvt::test::StopRecording(pm);
    // One entry only: changing the tools is not recorded as a drawing call.
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, xvt::test::DrawOp::Rect);
    EXPECT_EQ(xvt::test::PixelAt(pm, 15, 15) & 0xFFFFFF, 0xFF0000u);

    // The pixmap copied into an indexed image takes the nearest entries.
    XVT_IMAGE img = xvt_image_create(XVT_IMAGE_CL8, 40, 30, 0);
    xvt_image_set_ncolors(img, 2);
    xvt_image_set_clut(img, 0, COLOR_WHITE);
    xvt_image_set_clut(img, 1, COLOR_RED);
    EXPECT_TRUE(xvt_image_get_from_pmap(img, pm, nullptr, nullptr));
    // The first point lies inside the red box from 10 to 20, the second outside it on the white
    // ground, so each of the two table entries is hit once.
    PNT in{15, 15}, out{2, 2};
    EXPECT_EQ(xvt_image_get_pixel(img, in) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(xvt_image_get_pixel(img, out) & 0xFFFFFF, 0xFFFFFFu);
    xvt_image_destroy(img);
    xvt_vobj_destroy(pm);
    EXPECT_FALSE(xvt_vobj_is_valid(pm));
}

TEST(Pixmap, FontSizeOfTheWindow) {
    WINDOW pm = xvt_pmap_create(NULL_WIN, 10, 10);
    xvt_dwin_set_font_size(pm, 8);
    EXPECT_EQ(xvt_dwin_get_font_size(pm), 8);
    xvt_dwin_set_font_size(pm, 0);   // not a size: kept
    EXPECT_EQ(xvt_dwin_get_font_size(pm), 8);
    xvt_vobj_destroy(pm);
}

// Fills of an indexed image find the entry of a colour after the table
// changes.
TEST(Pixmap, IndexedFillsFollowTheTable) {
    XVT_IMAGE img = xvt_image_create(XVT_IMAGE_CL8, 4, 4, 0);
    xvt_image_set_ncolors(img, 3);
    xvt_image_set_clut(img, 1, COLOR_BLUE);
    xvt_image_fill_rect(img, COLOR_BLUE, nullptr);
    PNT p{1, 1};
    EXPECT_EQ(xvt_image_get_pixel(img, p) & 0xFFFFFF, 0x0000FFu);
    // Entry 2 is changed after a fill has already looked up a colour. A lookup remembered from the
    // old table would miss green here.
    xvt_image_set_clut(img, 2, COLOR_GREEN);
    xvt_image_fill_rect(img, COLOR_GREEN, nullptr);
    EXPECT_EQ(xvt_image_get_pixel(img, p) & 0xFFFFFF, 0x00FF00u);
    xvt_image_destroy(img);
    XVT_IMAGE rgb = xvt_image_create(XVT_IMAGE_RGB, 4, 4, 0);
    RCT part;
    // The rectangle covers pixels 1 and 2 in both directions, so (1, 1) is filled and the corner
    // (0, 0) keeps the white of a new image.
    xvt_rect_set(&part, 1, 1, 3, 3);
    xvt_image_fill_rect(rgb, 0x123456, &part);
    EXPECT_EQ(xvt_image_get_pixel(rgb, p) & 0xFFFFFF, 0x123456u);
    PNT corner{0, 0};
    EXPECT_EQ(xvt_image_get_pixel(rgb, corner) & 0xFFFFFF, 0xFFFFFFu);
    xvt_image_destroy(rgb);
}

} // namespace

namespace {

// Fills with one colour right to the edge by giving pen and brush the same colour. The caller
// passes left, top, right, bottom, whereas the RCT initialiser takes top, left, bottom, right.
void FillRect(WINDOW w, COLOR c, short l, short t, short r, short b) {
    DRAW_CTOOLS tools;
    xvt_dwin_get_draw_ctools(w, &tools);
    tools.brush.color = c;
    tools.pen.color = c;
    xvt_dwin_set_draw_ctools(w, &tools);
    RCT box{t, l, b, r};
    xvt_dwin_draw_rect(w, &box);
}

// PNT holds the vertical coordinate first, hence the swap. The top byte is masked off, so a COLOR
// constant has to be masked as well before comparing.
COLOR Rgb(XVT_IMAGE img, short x, short y) { return xvt_image_get_pixel(img, PNT{y, x}) & 0xFFFFFF; }

} // namespace

TEST(Pixmap, AScaledPixmapDrawsItsCallsReduced) {
    WINDOW pm = xvt_pmap_create(NULL_WIN, 100, 100);
    xvt_pmap_set_scale(pm, 0.5, 0.25);
    FillRect(pm, COLOR_RED, 40, 40, 120, 200);   // lands on (20, 10) .. (60, 50)
    EXPECT_EQ(xvt::test::PixelAt(pm, 30, 30) & 0xFFFFFF, COLOR_RED & 0xFFFFFF);
    // These two points check each factor separately. With x unscaled the box would span 40 to 120
    // and colour (70, 30); with y unscaled it would span 40 to 200 and colour (30, 60).
    EXPECT_EQ(xvt::test::PixelAt(pm, 70, 30) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(xvt::test::PixelAt(pm, 30, 60) & 0xFFFFFF, 0xFFFFFFu);
    xvt_vobj_destroy(pm);
}

TEST(PrintImages, PagesAreImagesKeptUntilTheNextJob) {
    PRINT_RCD rcd = xvt_print_create(nullptr);
    xvt_print_set_image_pages(rcd, 0, 100, 96);   // refused: the printer's pages stay
    long ph = 0, pw = 0, vres = 0, hres = 0;
    // The answers come height first, then width, while xvt_print_set_image_pages takes the width
    // first; 200 by 300 below tells them apart.
    xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres);
    EXPECT_EQ(hres, 600);
    xvt_print_set_image_pages(rcd, 200, 300, 72);
    xvt_app_escape(XVT_ESC_GET_PRINTER_INFO, rcd, &ph, &pw, &vres, &hres);
    EXPECT_EQ(pw, 200);
    EXPECT_EQ(ph, 300);
    EXPECT_EQ(vres, 72);
    // Prints one page for each colour, with a box at the same place. An ASSERT that fails in here
    // leaves only the lambda, not the test.
    const auto job = [&](std::vector<COLOR> pages) {
        WINDOW w = xvt_print_create_win(rcd, "job");
        ASSERT_NE(w, NULL_WIN);
        for (COLOR c : pages) {
            ASSERT_TRUE(xvt_print_open_page(rcd));
            FillRect(w, c, 10, 10, 50, 50);
            ASSERT_TRUE(xvt_print_close_page(rcd));
        }
        // The print window is gone before any page is read: the pages are fetched through rcd
        // afterwards.
        xvt_vobj_destroy(w);
    };
    job({COLOR_RED, COLOR_BLUE});
    EXPECT_EQ(xvt_print_get_page_count(rcd), 2);
    // Pages count from 0, so 1 is the blue page. The returned image is the caller's to destroy.
    XVT_IMAGE second = xvt_print_get_page_image(rcd, 1);
    ASSERT_NE(second, nullptr);
    short w = 0, h = 0;
    xvt_image_get_dimensions(second, &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 300);
    EXPECT_EQ(Rgb(second, 20, 20), COLOR_BLUE & 0xFFFFFF);
    xvt_image_destroy(second);
    // The next job paints its pages afresh: nothing of the last one shows.
    job({COLOR_BLUE});
    XVT_IMAGE first = xvt_print_get_page_image(rcd, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Rgb(first, 20, 20), COLOR_BLUE & 0xFFFFFF);
    // Lies outside the box of 10 to 50, so it shows the untouched white of the page.
    EXPECT_EQ(Rgb(first, 100, 100), 0xFFFFFFu);
    xvt_image_destroy(first);
    // The second job had one page, so page 1 of the first job must no longer be available.
    EXPECT_EQ(xvt_print_get_page_image(rcd, 1), nullptr);
    xvt_print_destroy(rcd);
}
