/*
 * Tests publishing a rule file as one HTML page, partly by running the tool and partly by calling
 * the functions behind it. FilledPage puts the name and the Base64 text of the rule file into the
 * slot of a template page, and TemplatePlaces lists where a template is looked for. The tests that
 * run the tool write into a folder emptied beforehand, so counting its entries afterwards shows
 * whether anything besides the expected files was left.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "kbtool/publish/page.h"
#include "tool_process.h"

namespace {

const std::string Examples = std::string(QUIMBREL_SOURCE_DIR) + "/examples/";
// Holds the slot exactly once, as FilledPage requires: it returns an empty string for a page with
// no slot or with two.
const std::string Page = "<html><body>\n" + std::string(RuleFileSlot) + "\n<script>program</script></body></html>\n";

// Clears what an earlier run left under the same name; otherwise the entry counts below would be
// wrong.
std::string Folder(const std::string& name) {
  const std::string folder = TempPath(name);
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

TEST(Publish, ThePageHoldsTheRuleFileByItsNameInBase64) {
  const std::string folder = Folder("publish-page");
  const std::string page = TempFile("page.html", Page);
  const ToolRun r = RunTool({"publish", "--template", page, Examples + "umbrella.rules", "-o", folder + "/umbrella.html"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out + r.Err, "");
  const std::string published = FileText(folder + "/umbrella.html");
  EXPECT_EQ(published, "<html><body>\n<script id=\"quimbrel-rule-file\" type=\"application/octet-stream\" "
                       "data-name=\"umbrella.rules\">\n" +
                           Base64Lines(FileText(Examples + "umbrella.rules")) +
                           "</script>\n<script>program</script></body></html>\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "a temporary file was left";
}

// A full line is 57 bytes, since 57 / 3 * 4 = 76 characters, and with its line feed it has the 77
// checked below. A shorter last line gets no line feed.
TEST(Publish, Base64LinesAreOfSeventySixCharacters) {
  EXPECT_EQ(Base64Lines(""), "");
  EXPECT_EQ(Base64Lines("f"), "Zg==");
  EXPECT_EQ(Base64Lines("fo"), "Zm8=");
  EXPECT_EQ(Base64Lines("foo"), "Zm9v");
  // The length is given because the string holds a zero byte, at which a plain literal would end.
  EXPECT_EQ(Base64Lines(std::string("\xff\x00\x80", 3)), "/wCA");
  const std::string line = Base64Lines(std::string(57, 'a'));
  EXPECT_EQ(line.size(), 77u);
  EXPECT_EQ(line.back(), '\n');
}

// A name that is valid UTF-8 stays so, with "_" for a character outside code page 437. Other names
// are read as code page 437 bytes, so \x82 becomes é and \xe9 becomes Θ, both written as UTF-8.
TEST(Publish, ANameIsWrittenAsAnHtmlAttribute) {
  EXPECT_NE(FilledPage(Page, "a\"<b>&'.rules", "x").find("data-name=\"a&quot;&lt;b&gt;&amp;&#39;.rules\""),
            std::string::npos);
  EXPECT_NE(FilledPage(Page, "bi\xc3\xa8re \xd0\xb6.rules", "x").find("data-name=\"bi\xc3\xa8re _.rules\""),
            std::string::npos)
      << "a character that code page 437 lacks";
  EXPECT_NE(FilledPage(Page, "\x82t\xe9.rules", "x").find("data-name=\"\xc3\xa9t\xce\x98.rules\""), std::string::npos)
      << "bytes that are not UTF-8";
  EXPECT_EQ(FilledPage("<html></html>", "a.rules", "x"), "") << "a page without the slot";
  EXPECT_EQ(FilledPage(Page + Page, "a.rules", "x"), "") << "a page with two";
}

TEST(Publish, ThePageIsLookedForByTheVariableThenBesideTheToolThenInItsShare) {
  // An empty first argument adds no place of its own, so the list then begins beside the tool.
  const std::vector<std::string> places = TemplatePlaces("/pages/q.html", "/opt/q/bin/quimbrel-kb");
  ASSERT_GE(places.size(), 3u);
  EXPECT_EQ(places[0], "/pages/q.html");
  EXPECT_EQ(places[1], "/opt/q/bin/quimbrel.html");
  EXPECT_EQ(places[2], "/opt/q/share/quimbrel/quimbrel.html");
  EXPECT_EQ(TemplatePlaces("", "/opt/q/bin/quimbrel-kb").front(), "/opt/q/bin/quimbrel.html");
}

TEST(Publish, NothingIsWrittenWhenItCannotBeDoneWhole) {
  const std::string page = TempFile("page.html", Page);
  const std::string folder = Folder("publish-fails");
  const std::string out = folder + "/out.html";
  // A folder standing where the page should go; with out.html it makes the two entries counted
  // after each case.
  std::filesystem::create_directory(folder + "/a folder.html");
  const std::string before = "the page as it was\n";
  struct Case {
    const char* Name;
    std::vector<std::string> Arguments;
    int Code;
    std::string Message;
  } cases[] = {
      {"a rule file that cannot be used", {"publish", "--template", page, std::string(QUIMBREL_FIXTURES) + "/no-goal.rul", "-o", out}, 1, "no goal statement"},
      {"a rule file that is not there", {"publish", "--template", page, folder + "/none.rules", "-o", out}, 2, "none.rules"},
      {"a template without the slot", {"publish", "--template", TempFile("plain.html", "<html></html>"), Examples + "car.rules", "-o", out}, 2, "not a Quimbrel page"},
      {"a template that is not there", {"publish", "--template", folder + "/none.html", Examples + "car.rules", "-o", out}, 2, "cannot be read"},
      {"a page that is a folder", {"publish", "--template", page, Examples + "car.rules", "-o", folder + "/a folder.html"}, 2, "a folder.html: Is a directory: it cannot be replaced safely"},
      {"no page named", {"publish", "--template", page, Examples + "car.rules"}, 2, "no page given"},
  };
  for (const Case& c : cases) {
    // The old page is written afresh for each case, so damage done by one can't show up in the
    // next. The inner block closes the stream, and so flushes it, before the tool starts.
    std::filesystem::remove(out);
    { std::ofstream(out) << before; }
    const ToolRun r = RunTool(c.Arguments);
    EXPECT_EQ(r.ExitCode, c.Code) << c.Name;
    EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Name << ": " << r.Err;
    EXPECT_EQ(FileText(out), before) << c.Name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2) << c.Name << ": a file was left";
  }
}

}  // namespace
