/*
 * Pins the exact text csvField and csvRecord return, so any change in quoting or line endings
 * fails here.
 */
#include "services/csv_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rp {
namespace {

TEST(CsvTextTest, AFieldIsQuotedOnlyWhenItMustBe) {
  struct Case {
    const char* field;
    const char* written;
  };
  // A comma, a double quote, CR or LF each forces quoting; inner quotes are doubled, so a lone
  // quote becomes four characters.
  for (const Case& c : {
           Case{"", ""},
           Case{"Sydney Heads", "Sydney Heads"},
           Case{"-33.833333", "-33.833333"},
           Case{"Île d'Yeu", "Île d'Yeu"},  // UTF-8 and an apostrophe as they are
           Case{"a,b", "\"a,b\""},
           Case{"say \"when\"", "\"say \"\"when\"\"\""},
           Case{"\"", "\"\"\"\""},
           Case{"two\nlines", "\"two\nlines\""},
           Case{"two\r\nlines", "\"two\r\nlines\""},
           Case{"cr\ralone", "\"cr\ralone\""},
           Case{" blanks kept ", " blanks kept "},
       }) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(csvField(c.field), c.written);
  }
}

TEST(CsvTextTest, ARecordEndsInCrLfAndKeepsEmptyFields) {
  // Four fields need three commas, so the last empty field shows only as the comma before CRLF.
  EXPECT_EQ(csvRecord({"0", "", "x,y", ""}), "0,,\"x,y\",\r\n");
  EXPECT_EQ(csvRecord({"a\nb", "c"}), "\"a\nb\",c\r\n");
}

}  // namespace
}  // namespace rp
