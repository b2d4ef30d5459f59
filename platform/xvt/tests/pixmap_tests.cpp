// Offscreen pixmaps, window font sizes, and images filled and copied from
// a pixmap.
#include "xvt/xvt_image.h"
#include "xvt/xvt_test.h"
#include "xvt/xvt_win.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(Pixmap, DrawsRecordsAndReadsBackLikeAWindow) {
    EXPECT_EQ(xvt_pmap_create(NULL_WIN, 0, 10), NULL_WIN);
    WINDOW pm = xvt_pmap_create(NULL_WIN, 40, 30);
    ASSERT_NE(pm, NULL_WIN);
    RCT r;
    xvt_vobj_get_client_rect(pm, &r);
    EXPECT_EQ(r.right, 40);
    EXPECT_EQ(r.bottom, 30);
    EXPECT_EQ(xvt::test::PixelAt(pm, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    std::vector<xvt::test::DrawOp> ops;
    xvt::test::StartRecording(pm, &ops);
    DRAW_CTOOLS t;
    xvt_dwin_get_draw_ctools(pm, &t);
    t.brush.color = COLOR_RED;
    t.pen.color = COLOR_RED;
    xvt_dwin_set_draw_ctools(pm, &t);
    RCT box;
    xvt_rect_set(&box, 10, 10, 20, 20);
    xvt_dwin_draw_rect(pm, &box);
    xvt::test::StopRecording(pm);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].kind, xvt::test::DrawOp::Rect);
    EXPECT_EQ(xvt::test::PixelAt(pm, 15, 15) & 0xFFFFFF, 0xFF0000u);

    // The pixmap copied into an indexed image takes the nearest entries.
    XVT_IMAGE img = xvt_image_create(XVT_IMAGE_CL8, 40, 30, 0);
    xvt_image_set_ncolors(img, 2);
    xvt_image_set_clut(img, 0, COLOR_WHITE);
    xvt_image_set_clut(img, 1, COLOR_RED);
    EXPECT_TRUE(xvt_image_get_from_pmap(img, pm, nullptr, nullptr));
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
    xvt_image_set_clut(img, 2, COLOR_GREEN);
    xvt_image_fill_rect(img, COLOR_GREEN, nullptr);
    EXPECT_EQ(xvt_image_get_pixel(img, p) & 0xFFFFFF, 0x00FF00u);
    xvt_image_destroy(img);
    XVT_IMAGE rgb = xvt_image_create(XVT_IMAGE_RGB, 4, 4, 0);
    RCT part;
    xvt_rect_set(&part, 1, 1, 3, 3);
    xvt_image_fill_rect(rgb, 0x123456, &part);
    EXPECT_EQ(xvt_image_get_pixel(rgb, p) & 0xFFFFFF, 0x123456u);
    PNT corner{0, 0};
    EXPECT_EQ(xvt_image_get_pixel(rgb, corner) & 0xFFFFFF, 0xFFFFFFu);
    xvt_image_destroy(rgb);
}

} // namespace
