/*
 * Renders a line of text centred on a solid band into a QImage, at the largest pixel font size
 * that fits. Also converts any QImage into a PixelImage whose rows run bottom-up, with each
 * pixel's top byte cleared. IsBannerShape accepts a size only when it is more than twice as wide
 * as high.
 */
#include "emblemer/banner.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace rr {

bool IsBannerShape(int width, int height) { return height > 0 && width > 2 * height; }

QImage RenderBanner(const BannerSpec& spec) {
    // A zero or negative width or height still gives a 1 x 1 image, filled with the background.
    QImage image(std::max(1, spec.width), std::max(1, spec.height), QImage::Format_RGB32);
    image.fill(spec.background);
    if (spec.text.isEmpty()) return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(spec.fontFamily);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    // Find the largest pixel size whose text fits the band (binary search over sizes).
    int lo = 4, hi = std::max(4, image.height());
    // The text may take 95% of the width and 80% of the height: a 200 x 50 band allows text up to
    // 190 x 40.
    const double maxW = image.width() * 0.95, maxH = image.height() * 0.80;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        font.setPixelSize(mid);
        const QFontMetricsF fm(font);
        if (fm.horizontalAdvance(spec.text) <= maxW && fm.height() <= maxH)
            lo = mid;
        else
            hi = mid - 1;
    }
    font.setPixelSize(lo);
    painter.setFont(font);
    painter.setPen(spec.textColour);
    painter.drawText(image.rect(), Qt::AlignCenter, spec.text);
    return image;
}

PixelImage ToPixelImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    PixelImage out;
    out.Allocate(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 stores B, G, R, 0xFF per pixel: copy the colour, keep X at 0.
        const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(image.height() - 1 - y));
        uint32_t* dst = out.Row(y);
        for (int x = 0; x < image.width(); ++x) dst[x] = src[x] & 0x00FFFFFFu;
    }
    return out;
}

}  // namespace rr
