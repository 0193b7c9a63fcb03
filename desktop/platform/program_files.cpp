/*
 * Finds the files that come with the program and opens or starts them, telling every failure in
 * the failure box. ProgramFileFolders builds the ordered list of folders and FindProgramFile takes
 * the first that holds the name. OpenProgramDocument then checks that a PDF viewer exists before
 * handing the path to the desktop, and StartProgramFile checks the file's execute permission
 * before starting it detached.
 */
#include "desktop/platform/program_files.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "desktop/app.h"
#include "desktop/platform/failure_message.h"

namespace rr {

namespace {

// Failure boxes are placed over the main window of the window table.
QWidget* OwnerOf(App& app) { return app.windows[kMainWindow].window; }

QString FolderList(const QStringList& folders) {
    QStringList shown;
    for (const QString& f : folders) shown << QDir::toNativeSeparators(f);
    return shown.join(QStringLiteral(", "));
}

}  // namespace

QStringList ProgramFileFolders(const QString& programDir, const QString& executableDir) {
    QStringList folders;
    auto add = [&folders](const QString& f) {
        if (f.isEmpty()) return;
        // Cleaned absolute paths let "bin/../share" and "share" compare equal, so repeats drop
        // out; a relative entry is resolved against the current working folder.
        const QString clean = QDir::cleanPath(QDir(f).absolutePath());
        if (!folders.contains(clean)) folders << clean;
    };
    add(programDir);
    add(executableDir);
    // The install folders are derived only from a known executable folder; otherwise
    // "/../share/doc/reriradi" would be resolved from the root.
    if (!executableDir.isEmpty()) {
        add(executableDir + QStringLiteral("/../share/doc/reriradi"));
        add(executableDir + QStringLiteral("/../libexec/reriradi"));
    }
    return folders;
}

QString FindProgramFile(const QString& name, const QStringList& folders) {
    for (const QString& folder : folders) {
        const QFileInfo file(QDir(folder).filePath(name));
        // A folder that happens to have this name does not count as a match.
        if (file.isFile()) return file.absoluteFilePath();
    }
    return QString();
}

QStringList ProgramFileFolders(const App& app) {
    const QString exe = app.executableDir.isEmpty() ? QCoreApplication::applicationDirPath() : app.executableDir;
    return ProgramFileFolders(QString::fromLocal8Bit(app.settings.programDir), exe);
}

QString MissingPdfViewer() {
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return QStringLiteral("no program to open documents (xdg-open) is installed");
    // The viewer the desktop names for PDF documents, or one of the common ones it falls back on.
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("application/pdf")});
    if (query.waitForFinished(3000) && !query.readAllStandardOutput().trimmed().isEmpty()) return QString();
    // Any single installed viewer from this list, browsers included, is accepted.
    for (const char* viewer :
         {"evince", "okular", "atril", "qpdfview", "zathura", "mupdf", "xpdf", "firefox", "chromium", "google-chrome"})
        if (!QStandardPaths::findExecutable(QString::fromLatin1(viewer)).isEmpty()) return QString();
    return QStringLiteral("no PDF viewer is installed (such as evince or okular)");
}

void OpenProgramDocument(App& app, const QString& name) {
    const QString what = QStringLiteral("The document cannot be shown.");
    const QStringList folders = ProgramFileFolders(app);
    const QString path = FindProgramFile(name, folders);
    // The failure names the file and every folder searched, in search order.
    if (path.isEmpty()) {
        ShowFailure(OwnerOf(app), what, name,
                    QStringLiteral("it is in none of the folders %1").arg(FolderList(folders)));
        return;
    }
    const QString missing = MissingPdfViewer();
    if (!missing.isEmpty()) {
        ShowFailure(OwnerOf(app), what, path, missing);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowFailure(OwnerOf(app), what, path, QStringLiteral("the desktop could not open it"));
}

void StartProgramFile(App& app, const QString& name) {
    const QString what = QStringLiteral("The program cannot be started.");
    const QStringList folders = ProgramFileFolders(app);
    const QString path = FindProgramFile(name, folders);
    if (path.isEmpty()) {
        ShowFailure(OwnerOf(app), what, name,
                    QStringLiteral("it is in none of the folders %1").arg(FolderList(folders)));
        return;
    }
    const QFileInfo info(path);
    // A file that exists but lacks execute permission is reported on its own.
    if (!info.isExecutable()) {
        ShowFailure(OwnerOf(app), what, path, QStringLiteral("it is not marked as a program that may be run"));
        return;
    }
    // The program runs on its own: it does not inherit our standard streams.
    QProcess process;
    process.setProgram(info.absoluteFilePath());
    // The program is started in its own folder, so it finds files beside it by relative path.
    process.setWorkingDirectory(info.absolutePath());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // The reason shown is the process's own error text.
    if (!process.startDetached()) ShowFailure(OwnerOf(app), what, path, process.errorString());
}

}  // namespace rr
