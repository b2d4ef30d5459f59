// Images in memory: 8-bit indexed (with a colour table) or RGB.
#pragma once

#include "xvt/xvt_win.h"

#include <ostream>

struct XvtImage;
using XVT_IMAGE = XvtImage*;
enum XVT_IMAGE_FORMAT { XVT_IMAGE_NONE = 0, XVT_IMAGE_CL8 = 1, XVT_IMAGE_RGB = 2 };

XVT_IMAGE xvt_image_create(XVT_IMAGE_FORMAT format, short width, short height, long reserved);
void xvt_image_destroy(XVT_IMAGE img);
XVT_IMAGE_FORMAT xvt_image_get_format(XVT_IMAGE img);
void xvt_image_get_dimensions(XVT_IMAGE img, short* width, short* height);
// Sets a pixel inside the image (others are ignored).
void xvt_image_set_pixel(XVT_IMAGE img, PNT p, COLOR c);
COLOR xvt_image_get_pixel(XVT_IMAGE img, PNT p);
void xvt_image_set_ncolors(XVT_IMAGE img, short n);
short xvt_image_get_ncolors(XVT_IMAGE img);
void xvt_image_set_clut(XVT_IMAGE img, short index, COLOR c);
COLOR xvt_image_get_clut(XVT_IMAGE img, short index);
// Fills r (null: the whole image); an indexed image takes the first table
// entry with the colour's RGB.
void xvt_image_fill_rect(XVT_IMAGE img, COLOR c, const RCT* r);
// Reads a BMP file; null when it cannot be read.
XVT_IMAGE xvt_image_read_bmp(const char* path);
BOOLEAN xvt_image_write_bmp(XVT_IMAGE img, const char* path);
BOOLEAN xvt_image_write_bmp_to_iostr(XVT_IMAGE img, std::ostream& out);
// A scaled copy (nearest pixel).
XVT_IMAGE xvt_image_scaled(XVT_IMAGE img, short width, short height);
// Copies src of the pixmap (null: all of it) into dst of the image (null:
// its top-left corner, unscaled); an indexed image takes each pixel's
// nearest table entry. FALSE when either is missing.
BOOLEAN xvt_image_get_from_pmap(XVT_IMAGE img, WINDOW pmap, const RCT* src, const RCT* dst);
// Draws src of the image into dst of the window (scaled when they differ).
void xvt_dwin_draw_image(WINDOW win, XVT_IMAGE img, const RCT* dst, const RCT* src);
