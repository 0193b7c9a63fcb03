// The work and its project: the question before unsaved work would be lost, and a project
// saved and opened again giving the same panorama byte for byte; files that cannot be used
// are told and keep the work in hand.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "core/engine/save_bmp.h"
#include "core/settings/settings.h"
#include "desktop/commands/dispatch.h"
#include "desktop/commands/project_commands.h"
#include "desktop/ids.h"
#include "desktop/windows/main_window.h"
#include "tests/desktop/failure_box_support.h"
#include "tests/desktop/open_fixtures.h"
#include "tests/desktop/shell_fixture.h"

namespace rr {
namespace {

QString WriteSample(const QString& dir) {
    QProcess cli;
    cli.start(RERIRADI_CLI, {"sample", "--size", "396x300", dir});
    if (!cli.waitForFinished(120000) || cli.exitCode() != 0) return {};
    return dir;
}

// Answers every "Save changes" question with `button` while it lives; keeps their texts.
class QuestionAnswerer {
public:
    explicit QuestionAnswerer(QMessageBox::StandardButton button) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || box->objectName() != QLatin1String("saveChangesQuestion") || !box->isVisible())
                return;
            texts.push_back(box->text());
            box->button(button)->click();
        });
        timer_.start();
    }
    QStringList texts;

private:
    QTimer timer_;
};

class ProjectCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(WriteSample(sample.path()).isEmpty()) << "reriradi-cli sample failed";
        LoadAtStartup(app().settings, sample.path().toStdString());
        app().settings.currentLoadDir = (sample.path() + "/").toStdString();
        app().rememberedSelection = 0;
        auto answered = testing::AnswerOpen(app(), kPosStop);
        Dispatch(app(), kCmdOpen);
        *answered = true;
        ASSERT_TRUE(app().engine.viewsExist);
    }
    App& app() { return *shell.app; }
    // Some work: a sharpening and a stroke of the mask.
    void Edit() {
        Dispatch(app(), kCmdSharpen);
        app().engine.mask.At(10, 10) = 25u | (2u << 16);
    }
    testing::ShellFixture shell;
    QTemporaryDir sample;
};

TEST_F(ProjectCommands, AFreshSetIsUnchangedAndAnEditIsAChange) {
    EXPECT_FALSE(WorkModified(app()));
    Edit();
    EXPECT_TRUE(WorkModified(app()));
    // Nothing is asked about work that is saved: Discard is never needed.
    NoteWorkSaved(app());
    QuestionAnswerer answer(QMessageBox::Cancel);
    EXPECT_TRUE(AskSaveChanges(app()));
    EXPECT_TRUE(answer.texts.isEmpty());
}

TEST_F(ProjectCommands, CancelKeepsTheWorkAndDiscardGoesOn) {
    Edit();
    const PixelWords before = app().engine.panorama.pixels;
    {
        QuestionAnswerer answer(QMessageBox::Cancel);
        Dispatch(app(), kCmdOpen);  // Open of another set: asked first, and cancelled
        ASSERT_EQ(answer.texts.size(), 1);
        EXPECT_EQ(answer.texts[0], QStringLiteral("Save changes to fish_0001.rrproj?"))
            << answer.texts[0].toStdString();
    }
    EXPECT_EQ(testing::VisibleSetDialog(), nullptr);
    EXPECT_EQ(app().loading, 0);
    EXPECT_TRUE(app().engine.panorama.pixels == before);
    EXPECT_TRUE(WorkModified(app()));
    QuestionAnswerer discard(QMessageBox::Discard);
    EXPECT_TRUE(AskSaveChanges(app()));
    EXPECT_EQ(discard.texts.size(), 1);
}

// Exit and the close box ask about unsaved work instead of "Are you sure?"; Cancel stays,
// Discard leaves.
TEST_F(ProjectCommands, ExitAsksAboutUnsavedWork) {
    Edit();
    {
        QuestionAnswerer answer(QMessageBox::Cancel);
        Dispatch(app(), kCmdExit);
        shell.window->close();
        EXPECT_EQ(answer.texts.size(), 2);
    }
    EXPECT_TRUE(shell.window->isVisible());
    EXPECT_EQ(app().asking, 0);
    EXPECT_EQ(app().exiting, 0);
    QuestionAnswerer discard(QMessageBox::Discard);
    Dispatch(app(), kCmdExit);
    EXPECT_EQ(discard.texts.size(), 1);
    EXPECT_EQ(app().exiting, 1);
    EXPECT_FALSE(shell.window->isVisible());
}

TEST_F(ProjectCommands, SaveAnswerWritesTheProjectBesideThePictures) {
    Edit();
    const QString path = QFileInfo(QString::fromStdString(app().setFileNames[0])).absolutePath() + "/pano.rrproj";
    app().projectPath = path;  // saved once before: Save writes it again without a dialog
    QuestionAnswerer answer(QMessageBox::Save);
    EXPECT_TRUE(AskSaveChanges(app()));
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    EXPECT_FALSE(WorkModified(app()));
}

TEST_F(ProjectCommands, SavedProjectOpensToTheSamePanorama) {
    Edit();
    const QString path = sample.filePath("work.rrproj");
    ASSERT_TRUE(SaveProjectTo(app(), path));
    EXPECT_FALSE(WorkModified(app()));
    const PixelWords panorama = app().engine.panorama.pixels;
    const PixelWords mask = app().engine.mask.pixels;
    const int32_t X2 = app().engine.X2;

    // More work after the save, then the project opened again.
    Dispatch(app(), kCmdSharpen);
    app().engine.X2 += 3;
    ASSERT_TRUE(WorkModified(app()));
    ASSERT_TRUE(OpenProjectFile(app(), path));
    EXPECT_TRUE(app().engine.panorama.pixels == panorama);
    EXPECT_TRUE(app().engine.mask.pixels == mask);
    EXPECT_EQ(app().engine.X2, X2);
    EXPECT_FALSE(WorkModified(app()));
    EXPECT_EQ(app().projectPath, QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(app().engine.busy, 0);
    EXPECT_TRUE(app().mainWindow->CommandAction(kCmdSaveProject)->isEnabled());
}

// The command-line tool renders a saved project: its exact panorama is the program's, byte for
// byte; the fine render of its values is a panorama of the same size; a damaged project is
// one line naming it.
TEST_F(ProjectCommands, CommandLineRendersTheProject) {
    Edit();
    const QString path = sample.filePath("work.rrproj");
    ASSERT_TRUE(SaveProjectTo(app(), path));
    const std::string shown = sample.filePath("shown.bmp").toStdString();
    ASSERT_EQ(SaveBmp(app().engine, shown), 1);
    auto run = [&](const QStringList& args, QString* err = nullptr) {
        QProcess cli;
        cli.start(RERIRADI_CLI, QStringList{"compile", "--project"} + args);
        cli.waitForFinished(120000);
        if (err) *err = QString::fromLocal8Bit(cli.readAllStandardError());
        return cli.exitCode();
    };
    EXPECT_EQ(run({path, "--render", "exact", "-o", sample.filePath("exact.bmp")}), 0);
    auto bytes = [](const QString& f) {
        QFile file(f);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(bytes(sample.filePath("exact.bmp")), bytes(QString::fromStdString(shown)));
    EXPECT_EQ(run({path, "-o", sample.filePath("fine.bmp")}), 0);
    const QImage fine(sample.filePath("fine.bmp"));
    EXPECT_EQ(fine.width(), app().engine.W);
    EXPECT_EQ(fine.height(), app().engine.H);

    QFile cut(sample.filePath("cut.rrproj"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes(path).left(100));
    cut.close();
    QString err;
    EXPECT_EQ(run({cut.fileName(), "-o", sample.filePath("never.jpg")}, &err), 1);
    EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.contains("cut.rrproj: ends inside")) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(sample.filePath("never.jpg")));
}

TEST_F(ProjectCommands, FilesThatCannotBeUsedAreToldAndKeepTheWork) {
    const QString path = sample.filePath("work.rrproj");
    ASSERT_TRUE(SaveProjectTo(app(), path));
    Edit();
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();

    QTemporaryDir elsewhere;
    const QString cut = sample.filePath("cut.rrproj"), moved = elsewhere.filePath("moved.rrproj");
    for (const auto& [name, data] : {std::pair{cut, bytes.left(bytes.size() / 2)}, std::pair{moved, bytes}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    struct Case {
        QString file;
        QString named;   // the file the message names
        QString reason;  // a piece of its reason
    };
    const Case cases[] = {
        {cut, cut, "ends inside"},
        // Its pictures are named beside it, where there are none.
        {moved, elsewhere.filePath("fish_0001.jpg"), "no such file"},
        {sample.filePath("none.rrproj"), sample.filePath("none.rrproj"), "no such file"},
    };
    for (const Case& c : cases) {
        const PixelWords before = app().engine.panorama.pixels;
        testing::FailureBoxCatcher boxes;
        EXPECT_FALSE(OpenProjectFile(app(), c.file));
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.file.toStdString();
        const QString text = boxes.boxes[0].text;
        EXPECT_TRUE(text.contains(QFileInfo(c.named).fileName(), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.reason, Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_TRUE(app().engine.panorama.pixels == before);
        EXPECT_TRUE(WorkModified(app()));
        EXPECT_EQ(app().engine.busy, 0);
    }
}

}  // namespace
}  // namespace rr
