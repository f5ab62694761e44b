#include "services/name_text.h"

#include <gtest/gtest.h>

namespace rp {
namespace {

TEST(NameTextTest, FileNamesAreShownInTheConsolesCodePageAndControlsAsQuestionMarks) {
  struct Case {
    const char* utf8;
    const char* console;
  };
  const Case cases[] = {
      {"Castle Hill", "Castle Hill"},
      {"\xC3\x89tretat", "\x90tretat"},                  // É is 144
      {"Pointe du Raz \xC2\xB0", "Pointe du Raz \xF8"},  // the degree sign
      {"\xE6\x9D\xB1\xE4\xBA\xAC", "??"},                // no glyph in the code page
      {"a\x1b[31mb\x07", "a?[31mb?"},                    // ESC and BEL
      {"a\xC2\x9B"
       "2Jb",
       "a?2Jb"},  // C1 CSI, as UTF-8
      {"a\x9b"
       "2Jb",
       "a?2Jb"},  // a lone C1 byte is no UTF-8
      {"a\x7f"
       "b",
       "a?b"},
      {"\xC0\xAF", "??"},       // overlong
      {"\xED\xA0\x80", "???"},  // a surrogate
      {"x\xE2\x82", "x??"},     // cut short
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nameForConsole(c.utf8), c.console) << c.utf8;
  }
}

TEST(NameTextTest, TypedNamesGoToFilesInUtf8) {
  EXPECT_EQ(nameForFile("Castle Hill"), "Castle Hill");
  EXPECT_EQ(nameForFile("\x90tretat \xF8"), "\xC3\x89tretat \xC2\xB0");
  EXPECT_EQ(nameForFile("a\x1b"
                        "b"),
            "a?b");
  // Back and forth, every glyph of the code page above the controls.
  for (int byte = 32; byte < 256; ++byte) {
    if (byte == 127) continue;
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(nameForConsole(nameForFile(one)), one) << byte;
  }
}

}  // namespace
}  // namespace rp
