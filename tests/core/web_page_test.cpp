// The published page's texts: every text from metadata or the command line escaped for the
// place it goes (a script's string, the page's markup), numbers written the same way in any
// locale, and the page naming only the folder's own files.

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

#include "core/publish/web_page.h"

namespace rr {
namespace {

TEST(WebPage, ScriptStringsCannotEndTheScriptOrTheString) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"</script><script>alert(1)</script>",
         "\"\\u003c/script\\u003e\\u003cscript\\u003ealert(1)\\u003c/script\\u003e\""},
        {"\"quoted\" \\ 'single'", "\"\\u0022quoted\\u0022 \\u005c \\u0027single\\u0027\""},
        {"a\nb\x01", "\"a\\u000ab\\u0001\""},
        {"<!-- & -->", "\"\\u003c!-- \\u0026 --\\u003e\""},
        {"line\xe2\x80\xa8para\xe2\x80\xa9", "\"line\\u2028para\\u2029\""},
        {"Räk", "\"Räk\""},  // other UTF-8 as it is
    };
    for (const Case& c : cases) EXPECT_EQ(ScriptString(c.in), c.out) << c.in;
}

TEST(WebPage, MarkupTextsAreCharacterReferences) {
    EXPECT_EQ(HtmlText("<b>Tom & \"Jerry\" 'x'</b>"), "&lt;b&gt;Tom &amp; &quot;Jerry&quot; &#39;x&#39;&lt;/b&gt;");
}

TEST(WebPage, NumbersAreTheSameInEveryLocale) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {{-45.0, "-45"}, {12.25, "12.25"}, {0.0004, "0"}, {-0.0001, "0"}, {359.9996, "360"}};
    // A locale with a decimal comma, where the machine has one.
    const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const Case& c : cases) {
        EXPECT_EQ(DecimalText(c.value), c.text) << c.value << (comma ? " (decimal comma)" : "");
    }
    EXPECT_EQ(DecimalText(std::numeric_limits<double>::quiet_NaN()), "0");
    std::setlocale(LC_NUMERIC, "C");
}

TEST(WebPage, ThePageNamesOnlyTheFoldersOwnFilesAndEscapesItsTexts) {
    WebPage page;
    page.title = "Yard <b>";
    page.author = "Ann & Bo";
    page.pageTitle = "Yard <b>";
    page.yaw = -45;
    page.pitch = 10.5;
    page.hfov = 70;
    page.northOffset = 90;
    page.levels = PlanTileLevels(12000, 512);
    const std::string html = WebPageHtml(page);
    for (const char* part :
         {"<title>Yard &lt;b&gt;</title>", "\"title\": \"Yard \\u003cb\\u003e\"", "\"author\": \"Ann \\u0026 Bo\"",
          "\"yaw\": -45,", "\"pitch\": 10.5,", "\"hfov\": 70", "\"northOffset\": 90", "\"compass\": true",
          "\"escapeHTML\": true", "\"maxLevel\": 4", "\"cubeResolution\": 3816", "\"tileResolution\": 512",
          "\"basePath\": \"tiles\"", "\"path\": \"/%l/%s%y_%x\"", "src=\"pannellum/pannellum.js\"",
          "href=\"pannellum/pannellum.css\"", "\"local.js\""})
        EXPECT_NE(html.find(part), std::string::npos) << part;
    EXPECT_EQ(html.find("Yard <b>"), std::string::npos);
    EXPECT_EQ(html.find("http"), std::string::npos);  // no address of any other place

    // Without a title or a pose heading: no title box, no compass.
    page.title.clear();
    page.northOffset.reset();
    const std::string plain = WebPageHtml(page);
    EXPECT_EQ(plain.find("\"title\""), std::string::npos);
    EXPECT_EQ(plain.find("northOffset"), std::string::npos);
}

TEST(WebPage, LocalPanoramaIsItsBytesInBase64) {
    const uint8_t bytes[] = {0xFF, 0xD8, 0xFF, 0xE0, 'M', 'a', 'n'};
    const std::string script = LocalPanoramaScript(bytes, sizeof bytes);
    EXPECT_NE(script.find("\"data:image/jpeg;base64,/9j/4E1hbg==\""), std::string::npos) << script;
    EXPECT_NE(LocalPanoramaScript(bytes, 6).find("base64,/9j/4E1h\""), std::string::npos);
    EXPECT_NE(LocalPanoramaScript(bytes, 5).find("base64,/9j/4E0=\""), std::string::npos);
}

}  // namespace
}  // namespace rr
