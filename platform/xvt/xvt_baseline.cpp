/*
 * Draws polylines and per-pixel fills straight into a 32-bit QImage, with no window or event
 * involved. The image and a point buffer sit behind a private struct, so users of the header need
 * no Qt types.
 */
#include "xvt/xvt_baseline.h"
#include "xvt/xvt_qt.h"

#include <QImage>
#include <QPainter>
#include <QPoint>

#include <vector>

namespace xvt::baseline {

struct Canvas::Impl {
    QImage image;
    std::vector<QPoint> points;
};

Canvas::Canvas(int width, int height) : impl_(std::make_unique<Impl>()) {
    impl_->image = QImage(width, height, QImage::Format_RGB32);
    impl_->image.fill(Qt::white);
}

Canvas::~Canvas() = default;

void Canvas::Polyline(const PNT* points, int n, COLOR colour) {
    // The buffer is kept between calls, so repeated polylines of similar length need no new
    // allocation.
    impl_->points.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) impl_->points[static_cast<size_t>(i)] = QPoint(points[i].h, points[i].v);
    QPainter p(&impl_->image);
    p.setPen(xvt::qt::ToQColor(colour));
    p.drawPolyline(impl_->points.data(), n);
}

void Canvas::FillByIndex(const COLOR* colours, int nColours, COLOR fallback, int (*index)(int, int, const void*),
                         const void* data) {
    QImage& img = impl_->image;
    // Colours are converted once here, which leaves one callback and one lookup for each pixel.
    std::vector<QRgb> table(static_cast<size_t>(nColours));
    for (int i = 0; i < nColours; ++i) table[static_cast<size_t>(i)] = xvt::qt::ToQColor(colours[i]).rgb();
    const QRgb other = xvt::qt::ToQColor(fallback).rgb();
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int k = index(x, y, data);
            // With 4 colours, index 3 takes the last one, while 4 and -1 both take the fallback.
            line[x] = k >= 0 && k < nColours ? table[static_cast<size_t>(k)] : other;
        }
    }
}

// A point outside the image gives 0, the same value as a black pixel may have.
COLOR Canvas::Pixel(int x, int y) const {
    return impl_->image.valid(x, y) ? xvt::qt::FromQColor(QColor(impl_->image.pixel(x, y))) : 0;
}

} // namespace xvt::baseline
