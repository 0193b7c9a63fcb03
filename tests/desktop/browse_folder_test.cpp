#include <gtest/gtest.h>

#include "desktop/dialogs/browse_folder.h"

namespace rr {
namespace {

// The chosen folder's name goes through whole, letters beyond ASCII and a "\" that ends a
// folder's name included (on this system "\" is a character of names, not a separator).
TEST(BrowseFolder, ChosenFolderEndsInExactlyOneSeparator) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"/home/p", "/home/p/"},
                          {"/home/p//", "/home/p/"},
                          {"/", "/"},
                          {"/home/Bilder \xc3\x84", "/home/Bilder \xc3\x84/"},
                          {"/home/back\\", "/home/back\\/"}};
    for (const auto& c : cases)
        EXPECT_EQ(WithOneTrailingSeparator(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

}  // namespace
}  // namespace rr
