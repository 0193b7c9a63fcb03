#include <gtest/gtest.h>

#include "desktop/dialogs/browse_folder.h"

namespace rr {
namespace {

TEST(BrowseFolder, ChosenFolderEndsInExactlyOneSeparator) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"/home/p", "/home/p/"}, {"/home/p//", "/home/p/"}, {"/", "/"}, {"C:\\\\", "C:/"}};
    for (const auto& c : cases)
        EXPECT_EQ(WithOneTrailingSeparator(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

}  // namespace
}  // namespace rr
