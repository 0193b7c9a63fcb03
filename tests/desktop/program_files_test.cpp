// The files that come with the program are found in its working folder, beside its
// executable and where an install puts them, in that order; a document without a viewer is
// told, naming it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "desktop/app.h"
#include "desktop/platform/program_files.h"
#include "failure_box_support.h"

namespace rr {
namespace {

void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

TEST(ProgramFiles, LookedForInTheWorkingFolderBesideTheProgramAndTheInstall) {
    QTemporaryDir root;
    const QString work = root.filePath("work"), bin = root.filePath("prefix/bin");
    const QString docs = root.filePath("prefix/share/doc/reriradi"), libexec = root.filePath("prefix/libexec/reriradi");
    QDir().mkpath(work);
    QDir().mkpath(bin);
    const QStringList folders = ProgramFileFolders(work, bin);
    EXPECT_EQ(folders, (QStringList{work, bin, docs, libexec}));
    // A folder given twice is looked in once.
    EXPECT_EQ(ProgramFileFolders(work, work),
              (QStringList{work, root.filePath("share/doc/reriradi"), root.filePath("libexec/reriradi")}));

    struct Case {
        QStringList placed;  // where copies of the file lie
        QString found;
    };
    const Case cases[] = {
        {{}, QString()}, {{docs}, docs}, {{libexec}, libexec}, {{bin, docs}, bin}, {{work, bin}, work},
    };
    for (const Case& c : cases) {
        for (const QString& f : folders) QFile::remove(QDir(f).filePath("hv_st.pdf"));
        for (const QString& f : c.placed) Touch(QDir(f).filePath("hv_st.pdf"));
        const QString expected = c.found.isEmpty() ? QString() : QDir(c.found).filePath("hv_st.pdf");
        EXPECT_EQ(FindProgramFile("hv_st.pdf", folders), expected) << c.placed.join(" ").toStdString();
    }
    // A folder of that name is no file.
    for (const QString& f : folders) QFile::remove(QDir(f).filePath("hv_st.pdf"));
    QDir().mkpath(QDir(work).filePath("hv_st.pdf"));
    EXPECT_EQ(FindProgramFile("hv_st.pdf", folders), QString());
}

TEST(ProgramFiles, NoViewerIsToldNamingTheDocument) {
    QTemporaryDir root;
    App app;
    app.settings.programDir = root.path().toStdString();
    app.executableDir = root.path();
    Touch(root.filePath("quickstart.pdf"));
    // No program at all on the search path: neither the desktop's opener nor a viewer.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", root.path().toLocal8Bit());
    EXPECT_FALSE(MissingPdfViewer().isEmpty());
    testing::FailureBoxCatcher boxes;
    OpenProgramDocument(app, "quickstart.pdf");
    qputenv("PATH", path);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(root.filePath("quickstart.pdf"))) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains("xdg-open")) << boxes.boxes[0].text.toStdString();
}

TEST(ProgramFiles, AProgramThatMayNotRunIsTold) {
    QTemporaryDir root;
    App app;
    app.settings.programDir = root.path().toStdString();
    app.executableDir = root.path();
    Touch(root.filePath("Emblemer"));  // there, but not marked as a program
    testing::FailureBoxCatcher boxes;
    StartProgramFile(app, "Emblemer");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.contains(root.filePath("Emblemer"))) << boxes.boxes[0].text.toStdString();
}

}  // namespace
}  // namespace rr
