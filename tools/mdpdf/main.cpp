// mdpdf: turns a Markdown document into a PDF with Qt's text engine.
// Usage: mdpdf IN.md OUT.pdf [TITLE]
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <cmath>
#include <cstdio>

namespace {

// Lays the document out in pages of `page` (pixels of 1/96 inch) and moves every heading that
// would end a page, with nothing of its section after it, to the top of the next page.
// Returns how many headings were moved.
int KeepHeadingsWithTheirText(QTextDocument& doc, const QSizeF& page) {
    int moved = 0;
    for (int round = 0; round < 20; ++round) {
        doc.setPageSize(page);
        QAbstractTextDocumentLayout* layout = doc.documentLayout();
        bool changed = false;
        for (QTextBlock b = doc.begin(); b.isValid() && b.next().isValid(); b = b.next()) {
            if (b.blockFormat().headingLevel() == 0) continue;
            if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
            const QRectF here = layout->blockBoundingRect(b);
            const QRectF next = layout->blockBoundingRect(b.next());
            const int herePage = int(std::floor(here.top() / page.height()));
            const int nextPage = int(std::floor((next.top() + next.height() / 2) / page.height()));
            // Also keep at least a few lines of room below a heading near the page's end.
            const double room = (herePage + 1) * page.height() - here.bottom();
            if (nextPage > herePage || room < 3.0 * here.height()) {
                QTextCursor cursor(b);
                QTextBlockFormat f = b.blockFormat();
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                cursor.setBlockFormat(f);
                ++moved;
                changed = true;
                break;  // lay out again before looking further
            }
        }
        if (!changed) break;
    }
    return moved;
}

// Draws every picture at `scale` of its size in pixels of 1/96 inch, so that a window's
// picture takes a part of the page and leaves room for its text; the full resolution stays
// in the PDF.
void ScalePictures(QTextDocument& doc, double scale) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            const QVariant resource = doc.resource(QTextDocument::ImageResource, QUrl(image.name()));
            QImage picture = resource.value<QImage>();
            if (picture.isNull()) picture.load(doc.baseUrl().resolved(QUrl(image.name())).toLocalFile());
            if (picture.isNull()) continue;
            image.setWidth(picture.width() * scale);
            image.setHeight(picture.height() * scale);
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mdpdf IN.md OUT.pdf [TITLE]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "mdpdf: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument doc;
    doc.setDefaultStyleSheet(
        QStringLiteral("h1 { color: #1a3a6a; } h2 { color: #1a3a6a; } code { background: #eeeeee; }"));
    QFont font(QStringLiteral("DejaVu Sans"), 10);
    doc.setDefaultFont(font);
    // Pictures are named relative to the document's folder (images/...).
    doc.setBaseUrl(QUrl::fromLocalFile(QFileInfo(in.fileName()).absolutePath() + QStringLiteral("/")));
    doc.setMarkdown(QString::fromUtf8(in.readAll()));

    const QString outName = QString::fromLocal8Bit(argv[2]);
    const QString tmpName = outName + QStringLiteral(".tmp");
    {
        QPdfWriter writer(tmpName);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        writer.setTitle(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("Reriradi"));
        writer.setCreator(QStringLiteral("Reriradi mdpdf"));
        // The page in the document's own pixels (1/96 inch): laid out here, so that headings
        // can be kept with their text, and scaled to the writer's resolution when printed.
        const QSizeF page(writer.width() * 96.0 / writer.logicalDpiX(), writer.height() * 96.0 / writer.logicalDpiY());
        ScalePictures(doc, 0.72);
        KeepHeadingsWithTheirText(doc, page);
        doc.print(&writer);
    }
    QFile::remove(outName);
    if (!QFile::rename(tmpName, outName)) {
        std::fprintf(stderr, "mdpdf: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
