#pragma once
// Where the program finds the files that come with it (the Help documents, Emblemer): in its
// working folder as before, beside its executable (a build folder, or a folder unpacked
// anywhere), and where an install puts them (bin/ and share/doc/reriradi/ under one prefix).

#include <QString>
#include <QStringList>

namespace rr {

struct App;

/// The folders looked in, in order: `programDir`, `executableDir`, then
/// `executableDir`/../share/doc/reriradi and `executableDir`/../libexec/reriradi. Empty
/// entries and repeats are left out.
QStringList ProgramFileFolders(const QString& programDir, const QString& executableDir);

/// The first of `folders` that holds a file `name` (its full path); empty when none does.
QString FindProgramFile(const QString& name, const QStringList& folders);

/// The folders for `app`: its program directory and its executable's folder (app.executableDir,
/// or the running program's folder when that is empty).
QStringList ProgramFileFolders(const App& app);

/// A program that can show a PDF document on this desktop (the desktop's opener, xdg-open, and
/// a viewer it can hand the document to); empty when there is one, else why there is none.
QString MissingPdfViewer();

/// Help > Contents, Equipment documentation, Quick Start: the document `name` opened with the
/// desktop's viewer. A document that is not found, or no viewer for it, is told in the failure
/// box naming the file (and the folders looked in).
void OpenProgramDocument(App& app, const QString& name);

/// Tools > Emblemer: the program `name` started on its own. A program that is not found or
/// does not start is told in the failure box naming it.
void StartProgramFile(App& app, const QString& name);

}  // namespace rr
