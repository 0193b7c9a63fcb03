// The type chosen in the save dialog gives a name typed without an ending its ending; a name
// typed with one keeps it whatever the type shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include "core/formats/file_io.h"
#include "desktop/app.h"
#include "desktop/commands/save_commands.h"
#include "failure_box_support.h"
#include "view_test_support.h"

namespace rr {
namespace {

// Answers the next file dialog: the type `filter` chosen, then `name` typed and confirmed.
void ChooseTypeAndName(const QString& filter, const QString& name) {
    QTimer::singleShot(0, [filter, name] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectNameFilter(filter);
        dialog->selectFile(name);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

TEST(SaveType, ChosenTypeGivesTheEnding) {
    QTemporaryDir dir;
    auto app = testing::MakeAppWithPanorama(64, 0x40);
    app->engine.viewsExist = 1;
    const QString jpg = QStringLiteral("Halvane Files (*.jpg)"), bmp = QStringLiteral("Halvane Files (*.bmp)");
    struct Case {
        QString filter;
        const char* typed;
        const char* written;
        bool bmp;
    };
    const Case cases[] = {
        {bmp, "panob", "panob.bmp", true},
        {jpg, "panoj", "panoj.jpg", false},
        {bmp, "kept.jpeg", "kept.jpeg", false},
        {jpg, "kept.bmp", "kept.bmp", true},
    };
    for (const Case& c : cases) {
        testing::FailureBoxCatcher boxes;
        ChooseTypeAndName(c.filter, dir.filePath(QString::fromUtf8(c.typed)));
        SaveImage(*app, dir.path(), 0);
        EXPECT_TRUE(boxes.boxes.empty()) << c.typed << ": "
                                         << (boxes.boxes.empty() ? "" : boxes.boxes[0].text.toStdString());
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(dir.filePath(QString::fromUtf8(c.written)).toStdString(), bytes)) << c.typed;
        ASSERT_GE(bytes.size(), 2u);
        if (c.bmp)
            EXPECT_TRUE(bytes[0] == 'B' && bytes[1] == 'M') << c.typed;
        else
            EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8) << c.typed;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << c.typed;
        QFile::remove(dir.filePath(QString::fromUtf8(c.written)));
    }
}

}  // namespace
}  // namespace rr
