// mdpdf: turns a Markdown document into a PDF with Qt's text engine.
// Usage: mdpdf IN.md OUT.pdf [TITLE]
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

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
    doc.setDefaultStyleSheet(QStringLiteral("h1 { color: #1a3a6a; } h2 { color: #1a3a6a; } code { background: #eeeeee; }"));
    QFont font(QStringLiteral("DejaVu Sans"), 10);
    doc.setDefaultFont(font);
    doc.setMarkdown(QString::fromUtf8(in.readAll()));

    const QString outName = QString::fromLocal8Bit(argv[2]);
    const QString tmpName = outName + QStringLiteral(".tmp");
    {
        QPdfWriter writer(tmpName);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        writer.setTitle(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("Reriradi"));
        writer.setCreator(QStringLiteral("Reriradi mdpdf"));
        doc.print(&writer);
    }
    QFile::remove(outName);
    if (!QFile::rename(tmpName, outName)) {
        std::fprintf(stderr, "mdpdf: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
