#pragma once
// The work and its project file: whether the panorama differs from what was last saved, the
// question before it would be lost, and File > Save project... / Open project....

#include <QString>

namespace rr {

struct App;

/// The name filter of the project dialogs.
QString ProjectFilter();

/// Whether the work differs from what was last saved or opened (false before any set).
bool WorkModified(App& app);

/// Notes the work as it stands as saved (after a save of the panorama or the project, and
/// after an opening).
void NoteWorkSaved(App& app);

/// Before the work would be replaced or left: when it was changed since it was last saved,
/// asks "Save changes to NAME?" with Save, Discard and Cancel. Save writes the project (to
/// its file, or the one the user names). True when the caller may go on: nothing changed,
/// Discard, or Save that wrote the project.
bool AskSaveChanges(App& app);

/// File > Save project...: asks for the file (beside picture 1 the first time) and writes it.
/// A failure is told in the failure box and keeps everything. True when written.
bool SaveProjectCommand(App& app);

/// Writes the project to `path` without a dialog; a failure is told in the failure box.
bool SaveProjectTo(App& app, const QString& path);

/// File > Open project...: asks first about unsaved work, then for the file, and opens it.
void OpenProjectCommand(App& app);

/// Opens the project `path`: its pictures are read, the engine takes its values, Sorvis,
/// panorama, mask and logo. A file or picture that cannot be used is told in the failure box
/// naming it, and the work in hand stays as it was. True when opened.
bool OpenProjectFile(App& app, const QString& path);

}  // namespace rr
