// Images in memory on QImage.
#include "xvt/xvt_image.h"
#include "xvt/xvt_qt.h"

#include <QBuffer>

#include <algorithm>
#include <unordered_map>

using namespace xvt::qt;

// Keeps a picture as a QImage with a format tag: indexed images are Format_Indexed8, RGB ones
// Format_RGB32, and the pixel code relies on that pairing. Setting pixels and filling turn a
// colour into a table entry through a cached look-up, which every change of the table marks as
// stale. Images that are created, read, scaled or made from a QImage belong to the caller, who
// frees them with xvt_image_destroy. Copying from a pixmap and drawing into a window also use the
// window's surface and its long-lived painter.
struct XvtImage {
    XVT_IMAGE_FORMAT format = XVT_IMAGE_RGB;
    QImage img;
    // An indexed image's colour-to-entry look-up, made again after the
    // table changes (the first entry of a colour wins).
    std::unordered_map<QRgb, int> lookup;
    bool lookupValid = false;
};

XVT_IMAGE xvt::qt::ImageOf(const QImage& picture) {
    if (picture.isNull()) return nullptr;
    auto* x = new XvtImage;
    x->format = XVT_IMAGE_RGB;
    // RGB32 gives four bytes to a pixel, which xvt_image_fill_rect needs when it writes scanlines
    // as QRgb.
    x->img = picture.convertToFormat(QImage::Format_RGB32);
    return x;
}

XVT_IMAGE xvt_image_create(XVT_IMAGE_FORMAT format, short width, short height, long) {
    if (width <= 0 || height <= 0) return nullptr;
    auto* x = new XvtImage;
    x->format = format;
    if (format == XVT_IMAGE_CL8) {
        x->img = QImage(width, height, QImage::Format_Indexed8);
        // The table starts with black as its one entry, so the zero fill below refers to an entry
        // that exists. An RGB image starts white instead.
        x->img.setColorCount(1);
        x->img.setColor(0, qRgb(0, 0, 0));
        x->img.fill(0);
    } else if (format == XVT_IMAGE_RGB) {
        x->img = QImage(width, height, QImage::Format_RGB32);
        x->img.fill(Qt::white);
    } else {
        delete x;
        return nullptr;
    }
    // QImage is null when its memory cannot be had; the caller then gets null rather than an image
    // without pixels.
    if (x->img.isNull()) {
        delete x;
        return nullptr;
    }
    return x;
}

void xvt_image_destroy(XVT_IMAGE img) { delete img; }

XVT_IMAGE_FORMAT xvt_image_get_format(XVT_IMAGE img) { return img ? img->format : XVT_IMAGE_NONE; }

void xvt_image_get_dimensions(XVT_IMAGE img, short* width, short* height) {
    if (width) *width = img ? static_cast<short>(img->img.width()) : 0;
    if (height) *height = img ? static_cast<short>(img->img.height()) : 0;
}

namespace {
int IndexOf(XvtImage* x, COLOR c) {
    // qRgb sets the alpha byte to 255. Masking it off here and in the table keys makes the match
    // depend on red, green and blue alone.
    const QRgb want = qRgb(XVT_COLOR_GET_RED(c), XVT_COLOR_GET_GREEN(c), XVT_COLOR_GET_BLUE(c)) & 0xFFFFFF;
    if (!x->lookupValid) {
        x->lookup.clear();
        const QList<QRgb> table = x->img.colorTable();
        // emplace leaves an existing key alone: with the table black, red, red, the key for red
        // stays at entry 1.
        for (int i = 0; i < table.size(); ++i) x->lookup.emplace(table[i] & 0xFFFFFF, i);
        x->lookupValid = true;
    }
    auto it = x->lookup.find(want);
    // Only an exact match counts. With a table of black and white, a grey gives entry 0 and so
    // turns black.
    return it == x->lookup.end() ? 0 : it->second;
}
} // namespace

void xvt_image_set_pixel(XVT_IMAGE img, PNT p, COLOR c) {
    if (!img || !img->img.valid(p.h, p.v)) return;
    if (img->format == XVT_IMAGE_CL8) img->img.setPixel(p.h, p.v, IndexOf(img, c));
    else img->img.setPixel(p.h, p.v, ToQColor(c).rgb());
}

COLOR xvt_image_get_pixel(XVT_IMAGE img, PNT p) {
    if (!img || !img->img.valid(p.h, p.v)) return 0;
    // pixel() resolves an index through the colour table, so indexed images also return a colour,
    // not an entry number.
    return FromQColor(QColor(img->img.pixel(p.h, p.v)));
}

void xvt_image_set_ncolors(XVT_IMAGE img, short n) {
    // A pixel is one byte, hence at most 256 entries; a count outside 1 to 256 leaves the table as
    // it was.
    if (!img || img->format != XVT_IMAGE_CL8 || n < 1 || n > 256) return;
    // Qt sets added entries to transparent black. With alpha masked off they match black in
    // IndexOf until xvt_image_set_clut gives them a colour.
    img->img.setColorCount(n);
    img->lookupValid = false;
}

short xvt_image_get_ncolors(XVT_IMAGE img) {
    return (img && img->format == XVT_IMAGE_CL8) ? static_cast<short>(img->img.colorCount()) : 0;
}

void xvt_image_set_clut(XVT_IMAGE img, short index, COLOR c) {
    // The table does not grow here: xvt_image_set_ncolors must first make room for the index.
    if (!img || img->format != XVT_IMAGE_CL8 || index < 0 || index >= img->img.colorCount()) return;
    img->img.setColor(index, ToQColor(c).rgb());
    img->lookupValid = false;
}

COLOR xvt_image_get_clut(XVT_IMAGE img, short index) {
    if (!img || img->format != XVT_IMAGE_CL8 || index < 0 || index >= img->img.colorCount()) return 0;
    return FromQColor(QColor(img->img.color(index)));
}

void xvt_image_fill_rect(XVT_IMAGE img, COLOR c, const RCT* r) {
    if (!img) return;
    // The right and bottom edges of an RCT are outside it: left 2 and right 5 give a width of 3,
    // columns 2 to 4.
    QRect area = r ? QRect(r->left, r->top, r->right - r->left, r->bottom - r->top) : img->img.rect();
    // Clipping keeps the raw scanline writes below inside the image. An area wholly outside
    // becomes empty, and the loops do not run.
    area = area.intersected(img->img.rect());
    if (img->format == XVT_IMAGE_CL8) {
        // The entry is looked up once for the whole area, as every pixel gets the same one.
        int idx = IndexOf(img, c);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            uchar* line = img->img.scanLine(y);
            for (int x = area.left(); x <= area.right(); ++x) line[x] = static_cast<uchar>(idx);
        }
    } else {
        // Scanlines of one resolved colour: no painter per call.
        const QRgb v = ToQColor(c).rgb();
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img->img.scanLine(y));
            // QRect's right() is the last column inside, while std::fill stops before its end,
            // hence the + 1.
            std::fill(line + area.left(), line + area.right() + 1, v);
        }
    }
}

BOOLEAN xvt_image_get_from_pmap(XVT_IMAGE img, WINDOW pmap, const RCT* src, const RCT* dst) {
    XvtWindow* w = Get(pmap);
    if (!img || !w || w->surface.isNull()) return FALSE;
    // An earlier drawing call may have left a painter open on the surface, as xvt_dwin_draw_image
    // does, so this comes before the copy.
    EndPainting(w);
    QRect s = src ? QRect(src->left, src->top, src->right - src->left, src->bottom - src->top) : w->surface.rect();
    // The source is clipped before the default target is worked out: columns 80 to 120 of a
    // surface 100 wide give a target 20 wide.
    s = s.intersected(w->surface.rect());
    QRect d = dst ? QRect(dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top)
                  : QRect(QPoint(0, 0), s.size());
    QImage part = w->surface.copy(s);
    if (part.size() != d.size()) part = part.scaled(d.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (img->format == XVT_IMAGE_CL8) {
        // Converting with the image's own table makes the entry numbers of conv valid in img, so
        // they are stored below without another look-up.
        QImage conv = part.convertToFormat(QImage::Format_Indexed8, img->img.colorTable());
        for (int y = 0; y < conv.height(); ++y) {
            if (y + d.top() < 0 || y + d.top() >= img->img.height()) continue;
            for (int x = 0; x < conv.width(); ++x)
                if (img->img.valid(x + d.left(), y + d.top())) img->img.setPixel(x + d.left(), y + d.top(), conv.pixelIndex(x, y));
        }
    } else {
        QPainter p(&img->img);
        p.drawImage(d.topLeft(), part);
    }
    return TRUE;
}

XVT_IMAGE xvt_image_read_bmp(const char* path) {
    if (!path) return nullptr;
    QImage q(QString::fromLocal8Bit(path), "BMP");
    if (q.isNull()) return nullptr;
    auto* x = new XvtImage;
    // Only an 8-bit indexed picture keeps its table; any other depth becomes RGB32 to hold the
    // format pairing.
    if (q.format() == QImage::Format_Indexed8) {
        x->format = XVT_IMAGE_CL8;
        x->img = q;
    } else {
        x->format = XVT_IMAGE_RGB;
        x->img = q.convertToFormat(QImage::Format_RGB32);
    }
    return x;
}

BOOLEAN xvt_image_write_bmp(XVT_IMAGE img, const char* path) {
    if (!img || !path) return FALSE;
    return img->img.save(QString::fromLocal8Bit(path), "BMP") ? TRUE : FALSE;
}

BOOLEAN xvt_image_write_bmp_to_iostr(XVT_IMAGE img, std::ostream& out) {
    if (!img) return FALSE;
    // The picture is encoded in memory first, so a failed encoding writes nothing to the stream.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!img->img.save(&buf, "BMP")) return FALSE;
    out.write(bytes.constData(), bytes.size());
    return out.good() ? TRUE : FALSE;
}

XVT_IMAGE xvt_image_scaled(XVT_IMAGE img, short width, short height) {
    if (!img || width <= 0 || height <= 0) return nullptr;
    auto* x = new XvtImage;
    x->format = img->format;
    // Nearest-pixel scaling blends no colours, so an indexed copy needs no entries beyond those of
    // its source.
    x->img = img->img.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return x;
}

void xvt_dwin_draw_image(WINDOW win, XVT_IMAGE img, const RCT* dst, const RCT* src) {
    XvtWindow* w = Get(win);
    if (!w || !img || !dst) return;
    if (w->recorder) {
        xvt::test::DrawOp op;
        op.kind = xvt::test::DrawOp::Image;
        op.rect = *dst;
        w->recorder->push_back(op);
    }
    QRect d(dst->left, dst->top, dst->right - dst->left, dst->bottom - dst->top);
    QRect s = src ? QRect(src->left, src->top, src->right - src->left, src->bottom - src->top) : img->img.rect();
    // An open print painter goes before the surface. Its transform is reset, so dst counts in the
    // page's own pixels there.
    QPainter* p = w->print_painter.get();
    if (p) p->setWorldTransform(QTransform());
    if (!p) {
        if (w->surface.isNull()) return;
        // The painter stays open on the window for later calls, which is why transform, mode and
        // clipping are set anew each time.
        if (!w->painter) w->painter = std::make_unique<QPainter>(&w->surface);
        p = w->painter.get();
        p->setWorldTransform(QTransform::fromScale(w->draw_sx, w->draw_sy));
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (w->clipped) p->setClipRect(QRect(w->clip.left, w->clip.top, w->clip.right - w->clip.left,
                                         w->clip.bottom - w->clip.top));
    else p->setClipping(false);
    p->drawImage(d, img->img, s);
    if (w->canvas) w->canvas->update();
}
