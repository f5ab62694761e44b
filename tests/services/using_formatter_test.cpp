/*
 * Checks how the formatter lays out numbers and texts in a template of # and ! fields. A recording
 * channel keeps each call apart, so the tests see literals, field contents and line ends as well
 * as the joined text. Each line follows the same order: begin with a channel and a template, add
 * items, end the line. Tables of worked values and failures come first; then a second layout,
 * written with exact GMP fractions, predicts the text for tens of thousands of singles, and the
 * formatter has to agree with it.
 */
#include "services/using_formatter.h"

#include <gmpxx.h>
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/fakes/case_name.h"
#include "tests/fakes/fakes.h"

namespace rp {
namespace {

using testing::FailureRaised;
using testing::raised;
using testing::ThrowingEnding;

// Records every call, so a test can tell a literal (putChar) from the
// contents of a field (putText).
class RecordingChannel : public OutputChannel {
 public:
  enum class Kind { kChar, kText, kLineEnd };
  struct Call {
    Kind kind;
    std::string bytes;
    friend bool operator==(const Call&, const Call&) = default;
  };

  int column() const override { return column_; }
  int width() const override { return 80; }
  // A line end is recorded as a call but adds nothing to written, so expected texts carry no line
  // end.
  void lineEnd() override {
    calls.push_back({Kind::kLineEnd, ""});
    column_ = 0;
  }
  void putChar(std::uint8_t byte) override {
    calls.push_back({Kind::kChar, std::string(1, static_cast<char>(byte))});
    written.push_back(static_cast<char>(byte));
    ++column_;
  }
  void putText(std::string_view text) override {
    calls.push_back({Kind::kText, std::string(text)});
    written += text;
    column_ += static_cast<int>(text.size());
  }

  // The contents of every field, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> result;
    for (const Call& call : calls) {
      if (call.kind == Kind::kText) {
        result.push_back(call.bytes);
      }
    }
    return result;
  }

  std::vector<Call> calls;
  std::string written;

 private:
  int column_ = 0;
};

// The characters one number writes into a template that is just the field.
std::string layOut(float value, const std::string& field) {
  ThrowingEnding ending;
  RecordingChannel channel;
  UsingFormatter formatter(ending);
  formatter.begin(channel, field);
  formatter.addNumber(value);
  formatter.endLine();
  // The number must arrive as one text followed by a line end. The size is tested first because
  // the two index accesses need both calls to exist. A wrong sequence is recorded as a failure,
  // yet the written characters are still returned for the caller's own comparison.
  if (channel.calls.size() != 2 || channel.calls[0].kind != RecordingChannel::Kind::kText ||
      channel.calls[1].kind != RecordingChannel::Kind::kLineEnd) {
    ADD_FAILURE() << "field " << field << " was not written as one text and a line end";
  }
  return channel.written;
}

struct FieldCase {
  float value;
  const char* field;
  const char* written;
};

// gtest finds this by the type of its argument, so it must stay in the namespace of FieldCase;
// without it a failing case would be shown as raw bytes.
void PrintTo(const FieldCase& c, std::ostream* out) {
  *out << c.value << " in " << c.field << " -> |" << c.written << "|";
}

// The stored single of each value is the nearest to the literal.
const FieldCase kFieldCases[] = {
    {0.0F, "##", " 0"},
    {7.0F, "##", " 7"},
    {50.0F, "##", "50"},
    {2.5F, "##", " 3"},
    {9.5F, "##", "10"},
    {-9.0F, "##", "-9"},
    {-0.4F, "##", "-0"},
    {99.5F, "##", "%100"},
    {-10.0F, "##", "%-10"},
    {1e6F, "##", "% 1E+06"},
    {30.0F, "##.##", "30.00"},
    {0.0F, "##.##", " 0.00"},
    {0.25F, "##.##", " 0.25"},
    {0.125F, "##.##", " 0.13"},
    {20.299999F, "##.##", "20.30"},
    {-5.25F, "##.##", "-5.25"},
    {-0.25F, "##.##", "-0.25"},
    {-0.004F, "##.##", "-0.00"},
    {99.995003F, "##.##", "%100.00"},
    {-15.25F, "##.##", "%-15.25"},
    {12345.6F, "##.##", "%12345.60"},
    {1e6F, "##.##", "% 1.00E+06"},
    {-1e6F, "##.##", "%-1.00E+06"},
    {39.772388F, "###.##", " 39.77"},
    {0.0F, "###.##", "  0.00"},
    {-1.0F, "###.##", " -1.00"},
    {999.99F, "###.##", "999.99"},
    {1164.9656F, "###.##", "%1164.97"},
    {100000.0F, "###.##", "%100000.00"},
    {9999999.0F, "###.##", "%9999999.00"},
    {1e7F, "###.##", "% 10.00E+06"},
    {1.5e9F, "###.##", "% 15.00E+08"},
    {3e38F, "###.##", "% 30.00E+37"},
    {41.036377F, "###.#", " 41.0"},
    {0.0000534F, "###.#", "  0.0"},
    {359.95001F, "###.#", "360.0"},
    {999.95001F, "###.#", "%1000.0"},
    {12345678.0F, "###.#", "% 12.3E+06"},
    // Halves away from zero, on the stored value.
    {-2.5F, "##", "-3"},
    {0.5F, "##", " 1"},
    {-0.5F, "##", "-1"},
    {-0.125F, "##.##", "-0.13"},
    {1.005F, "##.##", " 1.00"},  // stored 1.00499999523
    {2.675F, "##.##", " 2.67"},  // stored 2.67499995
    {0.375F, "##.#", " 0.4"},    // an exact binary half
    {-0.375F, "##.#", "-0.4"},
    {0.0625F, "##.###", " 0.063"},
    // A carry that makes a new digit.
    {99.995003F, "###.##", "100.00"},
    {99960000.0F, "##.##", "% 1.00E+08"},
    {999.5F, "###", "%1000"},
    {9.96F, "#.#", "%10.0"},
    // Below 1: the 0 before the point, or none when there is no room.
    {0.05F, "###.##", "  0.05"},
    {-0.05F, "###.##", " -0.05"},
    {-0.25F, "#.##", "-.25"},
    {0.25F, "#.##", "0.25"},
    {0.004F, "#.##", "0.00"},
    // Zeros of both signs and the smallest singles.
    {-0.0F, "##.##", " 0.00"},
    {-0.0F, "##", " 0"},
    {std::numeric_limits<float>::denorm_min(), "##.##", " 0.00"},
    {-std::numeric_limits<float>::denorm_min(), "##.##", "-0.00"},
    {FLT_MIN, "###.#", "  0.0"},
    // The largest single.
    {FLT_MAX, "###.##", "% 34.03E+37"},
    {-FLT_MAX, "##.##", "%-3.40E+38"},
    {FLT_MAX, "##", "% 3E+38"},
    // Excess 4 against excess 5, for each sign.
    {-999999.0F, "###.##", "%-999999.00"},
    {-9999999.0F, "###.##", "%-10.00E+06"},
    {99999.0F, "#", "%99999"},
    // A field of one position and no decimals still shows one digit.
    {123456.0F, "#", "% 1E+05"},
    {5.0F, "#", "5"},
    {-1.0F, "#", "%-1"},
    // A point without decimals.
    {2.5F, "##.", " 3."},
    {1e6F, "##.", "% 1.E+06"},
    // The widest fields taken.
    {1.0F / 3.0F, "#.######################", "0.3333333432674407958984"},
    {16777215.0F, "########################", "                16777215"},
};

class WorkedFields : public ::testing::TestWithParam<FieldCase> {};

// A number that needs up to four positions too many is written in full after a percent sign:
// 12345.6 needs five places before the point in ##.## and gives %12345.60. From five too many on,
// the exponent form is used, as for 1e6 in the same field, which gives % 1.00E+06. Halves are
// judged on the stored single, so 1.005, stored slightly lower, gives 1.00.
TEST_P(WorkedFields, WritesExactlyTheseCharactersAsOneText) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(layOut(c.value, c.field), c.written)
      << "value " << c.value << " (bits " << std::hex << std::bit_cast<std::uint32_t>(c.value)
      << ") in " << c.field;
}

INSTANTIATE_TEST_SUITE_P(Table, WorkedFields, ::testing::ValuesIn(kFieldCases));

// The literals around a field are written one by one, its contents at once,
// and the same number gives the same characters in every position.
TEST(UsingFormatter, LiteralsAsCharactersAndEachFieldAsOneText) {
  ThrowingEnding ending;
  RecordingChannel channel;
  UsingFormatter formatter(ending);
  using K = RecordingChannel::Kind;
  formatter.begin(channel, "<##.##>:!");
  EXPECT_TRUE(channel.calls.empty()) << "nothing is written at begin";
  formatter.addNumber(0.125F);
  formatter.addText("xyz");
  formatter.endLine();
  // 0.125 is an exact binary half and rounds up to 0.13, padded to the five positions of its
  // field. The two literals behind the field come as two calls, and the text xyz gives only its
  // first byte.
  const std::vector<RecordingChannel::Call> expected = {{K::kChar, "<"}, {K::kText, " 0.13"},
                                                        {K::kChar, ">"}, {K::kChar, ":"},
                                                        {K::kText, "x"}, {K::kLineEnd, ""}};
  EXPECT_EQ(channel.calls, expected);
}

TEST(UsingFormatter, ReportLineIsFiftyNineCharactersThenTheLineEnd) {
  ThrowingEnding ending;
  RecordingChannel channel;
  UsingFormatter formatter(ending);
  // The 13 fields take 38 positions and the 21 literals one each, which makes the 59 characters
  // checked below.
  formatter.begin(channel, "##:  ##! ##.##!    ##! ##.##!    ###.##    ###.##    ###.#!");
  EXPECT_TRUE(channel.calls.empty());
  formatter.addNumber(2.0F);
  formatter.addNumber(41.0F);
  formatter.addText("\xF8");
  formatter.addNumber(20.299999F);
  formatter.addText("'");
  formatter.addNumber(69.0F);
  formatter.addText("\xF8");
  formatter.addNumber(50.15F);
  formatter.addText("'");
  formatter.addNumber(47.47419F);
  formatter.addNumber(87.246582F);
  formatter.addNumber(146.745667F);
  formatter.addText("\xF8");
  // The template ends with a field: nothing follows the last item.
  ASSERT_EQ(channel.calls.back().kind, RecordingChannel::Kind::kText);
  formatter.endLine();
  EXPECT_EQ(channel.written,
            " 2:  41\xF8 20.30'    69\xF8 50.15'     47.47     87.25    146.7\xF8");
  EXPECT_EQ(channel.written.size(), 59U);
  const std::vector<std::string> fields = {" 2",     "41",    "\xF8",  "20.30", "'",
                                           "69",     "\xF8",  "50.15", "'",     " 47.47",
                                           " 87.25", "146.7", "\xF8"};
  EXPECT_EQ(channel.texts(), fields);
  EXPECT_EQ(channel.calls.back().kind, RecordingChannel::Kind::kLineEnd);
  EXPECT_EQ(channel.calls.size(), 21U + 13U + 1U) << "21 literals, 13 fields, a line end";
}

// Items beyond the fields use the template again; items short of them drop
// the rest at the line end.
struct ItemsCase {
  const char* name;
  const char* format;
  std::vector<float> numbers;  // given in order, one per field
  const char* written;         // before the line end
};

class ItemsAgainstFields : public ::testing::TestWithParam<ItemsCase> {};

TEST_P(ItemsAgainstFields, WritesTheseLiteralsAndFields) {
  const ItemsCase& c = GetParam();
  ThrowingEnding ending;
  RecordingChannel channel;
  UsingFormatter formatter(ending);
  formatter.begin(channel, c.format);
  for (const float number : c.numbers) {
    formatter.addNumber(number);
  }
  formatter.endLine();
  EXPECT_EQ(channel.written, c.written);
  EXPECT_EQ(channel.calls.back().kind, RecordingChannel::Kind::kLineEnd);
  EXPECT_EQ(channel.texts().size(), c.numbers.size()) << "one text per field";
}

// After an item, the literals up to the next field are written even when no other item follows,
// and what lies behind that field is dropped: a#b#c with one item gives a1b. Without items not
// even the leading literals appear. With more items than fields the template starts over, so (#,#)
// with three items gives (1,2)(3, and ends there. A field holds one point at most: #.#.# is a
// field, a literal point and another field.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemsAgainstFields,
    ::testing::Values(ItemsCase{"MoreItemsRepeatTheLeadingLiterals", "x#y", {1, 2, 3}, "x1yx2yx3y"},
                      ItemsCase{"TwoFieldsThreeItems", "(#,#)", {1, 2, 3}, "(1,2)(3,"},
                      ItemsCase{"FewerItemsDropTheRest", "a#b#c", {1}, "a1b"},
                      ItemsCase{"NoItemsWriteNothing", "abc#", {}, ""},
                      ItemsCase{"PointOutsideAFieldIsALiteral", ".#.", {5}, ".5."},
                      ItemsCase{"PointAfterAPointIsALiteral", "#.#.", {5}, "5.0."},
                      ItemsCase{"FieldsBackToBack", "###", {1, 2}, "  1  2"},
                      ItemsCase{
                          "PointEndsOneFieldAndNextHashesStartAnother", "#.#.#", {1, 2}, "1.0.2"}),
    rp::testing::caseName);

// Mixed kinds: one-character fields take the first byte, or a blank.
TEST(UsingFormatter, OneCharacterFieldsTakeTheFirstByteOrABlank) {
  ThrowingEnding ending;
  RecordingChannel channel;
  UsingFormatter formatter(ending);
  formatter.begin(channel, "[!][!][!]");
  formatter.addText("");
  formatter.addText("several");
  // The length 2 is given so that the zero byte is part of the text. It counts as a first byte
  // like another and must not be replaced by the blank that an empty text gets.
  formatter.addText(std::string_view("\0z", 2));
  formatter.endLine();
  EXPECT_EQ(channel.written, std::string("[ ][s][\0]", 9));
  EXPECT_EQ(channel.texts(), (std::vector<std::string>{" ", "s", std::string(1, '\0')}));
}

TEST(UsingFormatter, HoldsNothingFromOneLineToTheNext) {
  ThrowingEnding ending;
  RecordingChannel first;
  RecordingChannel second;
  UsingFormatter formatter(ending);
  formatter.begin(first, "a#b#");
  formatter.addNumber(1);
  formatter.endLine();
  formatter.begin(second, "<#>");
  formatter.addNumber(2);
  formatter.endLine();
  EXPECT_EQ(first.written, "a1b");
  EXPECT_EQ(second.written, "<2>");
  // After the line end there is no template: an item is refused.
  EXPECT_THROW(formatter.addNumber(3), FailureRaised);
  EXPECT_EQ(second.written, "<2>");
}

// Each failure comes at the item that meets it; what was written stays.
struct FailureCase {
  const char* name;
  std::string format;
  std::vector<bool> items;  // true: a number, false: a text
  ErrorNumber number;
  const char* writtenBefore;
};

class FormatterFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FormatterFailures, FailsAtTheItemAndKeepsWhatWasWritten) {
  const FailureCase& c = GetParam();
  ThrowingEnding ending;
  RecordingChannel channel;
  UsingFormatter formatter(ending);
  formatter.begin(channel, c.format);
  // Counts the items that were accepted: the increment is skipped when the add throws, so it ends
  // one below the number of items.
  std::size_t given = 0;
  const std::optional<ErrorNumber> error = raised([&] {
    for (const bool isNumber : c.items) {
      if (isNumber) {
        formatter.addNumber(1.0F);
      } else {
        formatter.addText("t");
      }
      ++given;
    }
  });
  EXPECT_EQ(error, c.number);
  EXPECT_EQ(given, c.items.size() - 1) << "only the last item fails";
  EXPECT_EQ(channel.written, c.writtenBefore);
  for (const RecordingChannel::Call& call : channel.calls) {
    EXPECT_NE(call.kind, RecordingChannel::Kind::kLineEnd);
  }
}

// A bad field is found when its item arrives, not at begin, so what precedes it is already
// written: # followed by a colon and 30 hashes writes 1: first. The width counts the point, so ##
// with a point and 22 decimals is 25 and refused. Width comes before the kind of item, since a
// text for a field of 26 is an illegal function call rather than a type mismatch. A template
// without fields writes its literals once and then fails rather than starting over.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatterFailures,
    ::testing::Values(
        FailureCase{"EmptyTemplateNumber", "", {true}, ErrorNumber::kIllegalFunctionCall, ""},
        FailureCase{"EmptyTemplateText", "", {false}, ErrorNumber::kIllegalFunctionCall, ""},
        FailureCase{"OnlyLiterals", "ab: ", {true}, ErrorNumber::kIllegalFunctionCall, "ab: "},
        FailureCase{"TwentyFivePositions",
                    "x" + std::string(25, '#'),
                    {true},
                    ErrorNumber::kIllegalFunctionCall,
                    "x"},
        FailureCase{"TwentyFiveWithPoint",
                    "##." + std::string(22, '#'),
                    {true},
                    ErrorNumber::kIllegalFunctionCall,
                    ""},
        FailureCase{"TooWideSecondField",
                    "#:" + std::string(30, '#'),
                    {true, true},
                    ErrorNumber::kIllegalFunctionCall,
                    "1:"},
        FailureCase{"TooWideFieldGivenAText",
                    std::string(26, '#'),
                    {false},
                    ErrorNumber::kIllegalFunctionCall,
                    ""},
        FailureCase{"TextForDigitField", "a##b!c", {false}, ErrorNumber::kTypeMismatch, "a"},
        FailureCase{
            "NumberForCharacterField", "a##b!c", {true, true}, ErrorNumber::kTypeMismatch, "a 1b"},
        FailureCase{"MismatchWhenTheTemplateComesAgain",
                    "#!",
                    {true, false, false},
                    ErrorNumber::kTypeMismatch,
                    "1t"}),
    rp::testing::caseName);

TEST(UsingFormatter, TakesFieldsOfTwentyFourPositions) {
  // 24 positions is the widest field accepted, point included: 2 + 1 + 21 and 1 + 1 + 22. The
  // padded result must fill the field exactly.
  const std::pair<float, std::string> cases[] = {{-12.5F, std::string(24, '#')},
                                                 {-2.5F, "##." + std::string(21, '#')},
                                                 {0.5F, "#." + std::string(22, '#')}};
  for (const auto& [value, field] : cases) {
    EXPECT_EQ(layOut(value, field).size(), 24U) << field;
  }
}

// Numbers no slot can hold still lay out, as a number too wide for its field.
TEST(UsingFormatter, NonFiniteNumbersLayOutWithoutFailing) {
  const float values[] = {std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()};
  for (const char* field : {"#", "##", "##.##", "###.#", "#.######################"}) {
    for (const float value : values) {
      const std::string written = layOut(value, field);
      ASSERT_FALSE(written.empty());
      EXPECT_EQ(written[0], '%') << value << " in " << field;
    }
  }
}

// --- The exact decimal model -------------------------------------------------

struct Shape {
  int before;
  bool point;
  int decimals;

  std::string field() const {
    std::string text(static_cast<std::size_t>(before), '#');
    if (point) {
      text += '.';
      text += std::string(static_cast<std::size_t>(decimals), '#');
    }
    return text;
  }
};

// The exponent must not be negative: the cast would turn it into a huge power. scaledByTen keeps
// to this by dividing for negative exponents.
mpz_class powerOfTen(int exponent) {
  mpz_class result;
  mpz_ui_pow_ui(result.get_mpz_t(), 10, static_cast<unsigned long>(exponent));
  return result;
}

mpq_class scaledByTen(const mpq_class& value, int exponent) {
  mpq_class result(value);
  if (exponent >= 0) {
    result *= mpq_class(powerOfTen(exponent));
  } else {
    result /= mpq_class(powerOfTen(-exponent));
  }
  return result;
}

// floor(x + 1/2) for x >= 0: halves go up, that is away from zero.
mpz_class roundHalfUp(const mpq_class& x) {
  // The division rounds down, so adding a half first gives the rounding: 12.5 becomes 13 and 12.49
  // becomes 12. A negative half would go towards zero, which is why callers pass the magnitude and
  // keep the sign apart.
  const mpq_class shifted = x + mpq_class(1, 2);
  mpz_class result;
  mpz_fdiv_q(result.get_mpz_t(), shifted.get_num_mpz_t(), shifted.get_den_mpz_t());
  return result;
}

// The E with 10^E <= x < 10^(E+1), for x > 0.
int decimalExponent(const mpq_class& x) {
  // The logarithm is only an estimate in double precision and can miss by one next to a power of
  // ten; the two loops correct it with exact comparisons.
  int e = static_cast<int>(std::floor(std::log10(x.get_d())));
  while (scaledByTen(mpq_class(1), e) > x) {
    --e;
  }
  while (scaledByTen(mpq_class(1), e + 1) <= x) {
    ++e;
  }
  return e;
}

std::string zeroPadded(const mpz_class& n, std::size_t length) {
  std::string digits = n.get_str();
  if (digits.size() < length) {
    digits.insert(0, length - digits.size(), '0');
  }
  return digits;
}

// What the field must show for a magnitude and sign, by the layout rules.
std::string modelField(const mpq_class& magnitude, bool negative, const Shape& shape) {
  const int d = shape.point ? shape.decimals : 0;
  const mpz_class scaled = roundHalfUp(scaledByTen(magnitude, d));
  // Digits of the rounded magnitude before the point.
  std::string all = zeroPadded(scaled, static_cast<std::size_t>(d) + 1);
  // Padding to d + 1 digits guarantees one digit before the point: 0.05 with two decimals is
  // scaled to 5, padded to 005 and cut into 0 and 05.
  std::string whole = all.substr(0, all.size() - static_cast<std::size_t>(d));
  std::string fraction = all.substr(all.size() - static_cast<std::size_t>(d));
  // A lone zero is dropped so that it does not count as a needed position; it comes back below
  // when there is room. So -0.25 in #.## fits as -.25, while 0.25 gives 0.25.
  if (whole == "0") {
    whole.clear();
  }
  const int n = static_cast<int>(whole.size());
  const int needed = n + (negative ? 1 : 0);
  std::string out;
  if (needed <= shape.before) {
    int room = shape.before - needed;
    if (n == 0 && room >= 1) {
      whole = "0";
      --room;
    }
    out = std::string(static_cast<std::size_t>(room), ' ') + (negative ? "-" : "") + whole;
    if (shape.point) {
      out += "." + fraction;
    }
    return out;
  }
  // The minus sign counts as a position. In ###.## the number 9999999 lacks four positions and is
  // written in full, while -9999999 lacks five and goes to the exponent form.
  if (needed - shape.before <= 4) {
    out = "%" + std::string(negative ? "-" : "") + whole;
    if (shape.point) {
      out += "." + fraction;
    }
    return out;
  }
  // One position before the point is kept for the sign, so ### shows two digits and # shows none,
  // unless the field would then have no digit at all: 123456 in # gives % 1E+05, but with decimals
  // the mantissa starts at the point.
  int lead = shape.before - 1;
  if (lead + d == 0) {
    lead = 1;
  }
  const int significant = lead + d;
  int e = decimalExponent(magnitude);
  // Takes the digits to be shown as one whole number. For the largest single in ###.## that is
  // four digits, 3403, later cut into 34 and 03, and the exponent 38 becomes 38 + 1 - 2 = 37.
  mpz_class mantissa = roundHalfUp(scaledByTen(magnitude, significant - 1 - e));
  // Rounding can add a digit: 99960000 in ##.## is to show three digits, and 999.6 rounds to 1000.
  // Dividing by ten and raising the exponent gives 100 and 8, written as 1.00E+08.
  if (mantissa == powerOfTen(significant)) {
    mantissa /= 10;
    ++e;
  }
  const std::string digits = mantissa.get_str();
  const int exponent = e + 1 - lead;
  out = "%" + std::string(negative ? "-" : " ") + digits.substr(0, static_cast<std::size_t>(lead));
  if (shape.point) {
    out += "." + digits.substr(static_cast<std::size_t>(lead));
  }
  out += exponent < 0 ? "E-" : "E+";
  const int size = exponent < 0 ? -exponent : exponent;
  out += (size < 10 ? "0" : "") + std::to_string(size);
  return out;
}

// Widening a float to double loses nothing, and GMP takes the double exactly, so this is the
// stored value itself. The value must be finite.
mpq_class exactMagnitude(float value) { return mpq_class(std::fabs(static_cast<double>(value))); }

// The magnitude as a decimal of 16 significant digits, rounded half up.
mpq_class sixteenDigits(const mpq_class& magnitude) {
  if (magnitude == 0) {
    return magnitude;
  }
  // Moves the point so that 16 digits stand before it: 123.45 has exponent 2 and is scaled by
  // 10^13, rounded and scaled back.
  const int shift = 15 - decimalExponent(magnitude);
  return scaledByTen(mpq_class(roundHalfUp(scaledByTen(magnitude, shift))), -shift);
}

// Values close to the halves of the report fields, and the range's corners.
std::vector<float> interestingValues() {
  std::vector<float> values = {0.0F,
                               -0.0F,
                               std::numeric_limits<float>::denorm_min(),
                               FLT_MIN,
                               std::nextafter(FLT_MIN, 0.0F),
                               FLT_MAX,
                               std::nextafter(FLT_MAX, 0.0F),
                               1e7F,
                               9999999.0F,
                               99999.995F,
                               999.995F};
  // 17 has no common factor with 100, so the steps meet every pair of final hundredths. A tie is
  // often not exact as a single, and its two neighbours put values on both sides of it.
  for (int hundredths = 0; hundredths <= 200000; hundredths += 17) {
    // k + 0.005 and its neighbours: the ties of two decimals.
    const float tie = static_cast<float>((hundredths + 0.5) / 100.0);
    values.push_back(tie);
    values.push_back(std::nextafter(tie, 0.0F));
    values.push_back(std::nextafter(tie, FLT_MAX));
  }
  for (int exponent = -38; exponent <= 38; ++exponent) {
    // Around every power of ten, where a carry adds a digit.
    const float power = static_cast<float>(std::pow(10.0L, exponent));
    float below = power;
    for (int i = 0; i < 3; ++i) {
      values.push_back(below);
      below = std::nextafter(below, 0.0F);
    }
    values.push_back(std::nextafter(power, FLT_MAX));
    values.push_back(static_cast<float>(9.9999 * std::pow(10.0L, exponent)));
    values.push_back(static_cast<float>(9.5 * std::pow(10.0L, exponent)));
  }
  std::mt19937 random(20251222);
  std::uniform_int_distribution<std::uint32_t> anyBits;
  // Every exponent and denormals alike: bit patterns drawn at random.
  for (int drawn = 0; drawn < 40000;) {
    const float v = std::bit_cast<float>(anyBits(random));
    if (std::isfinite(v)) {
      values.push_back(v);
      ++drawn;
    }
  }
  std::uniform_real_distribution<float> tripRange(-2000.0F, 2000.0F);
  for (int i = 0; i < 10000; ++i) {
    values.push_back(tripRange(random));
  }
  // Nine and a half times 10^38 is past the range.
  std::erase_if(values, [](float v) { return !std::isfinite(v); });
  // The count is taken before the loop because each push makes the vector longer; a test against
  // size() would not end.
  const std::size_t count = values.size();
  for (std::size_t i = 0; i < count; ++i) {
    values.push_back(-values[i]);
  }
  return values;
}

const Shape kShapes[] = {
    {2, false, 0}, {2, true, 2},   {3, true, 2},  {3, true, 1},  // the report fields
    {1, false, 0}, {1, true, 2},   {2, true, 0},  {4, true, 3},
    {6, true, 6},  {12, false, 0}, {17, true, 6}, {1, true, 22},
};

TEST(UsingFormatterProperty, AgreesWithTheExactDecimalModel) {
  const std::vector<float> values = interestingValues();
  for (const Shape& shape : kShapes) {
    const std::string field = shape.field();
    int mismatches = 0;
    for (const float value : values) {
      // Negative zero is not below zero, so the model gives it no minus sign, as the table
      // expects; a small negative number that rounds to zero keeps its sign.
      const std::string expected = modelField(exactMagnitude(value), value < 0.0F, shape);
      const std::string written = layOut(value, field);
      // Each mismatch is counted, but only the first five of a field are printed; the increment
      // runs only when the texts differ.
      if (written != expected && ++mismatches <= 5) {
        ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << " (" << value << ") in "
                      << field << ": wrote |" << written << "|, exact |" << expected << "|";
      }
    }
    EXPECT_EQ(mismatches, 0) << field;
  }
}

// Rounding a 16-digit decimal again at the field's last place gives the same
// characters as long as the field shows no more than 16 digits; a wider one
// shows digits that 16 cannot hold.
TEST(UsingFormatterProperty, AgreesWithSixteenDigitsThenTheFieldsLastPlace) {
  const std::vector<float> values = interestingValues();
  for (const Shape& shape : kShapes) {
    // A number written in full can have four digits more than the field has places before the
    // point. {6, true, 6} and {12, false, 0} reach just 16 and are tested; {17, true, 6} and {1,
    // true, 22} reach 27 and are skipped.
    if (shape.before + 4 + shape.decimals > 16) {
      continue;
    }
    const std::string field = shape.field();
    int mismatches = 0;
    for (const float value : values) {
      // Rounding twice can turn a value just below a half into a half, as 0.12499999999999999999
      // becomes 0.125 and then 0.13; none of these singles may do so.
      const std::string expected =
          modelField(sixteenDigits(exactMagnitude(value)), value < 0.0F, shape);
      const std::string written = layOut(value, field);
      if (written != expected && ++mismatches <= 5) {
        ADD_FAILURE() << std::hexfloat << value << std::defaultfloat << " in " << field
                      << ": wrote |" << written << "|, 16 digits |" << expected << "|";
      }
    }
    EXPECT_EQ(mismatches, 0) << field;
  }
}

}  // namespace
}  // namespace rp
