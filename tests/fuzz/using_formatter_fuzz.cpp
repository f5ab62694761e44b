// Random templates and items through the formatter. Every failure must be
// the one the template and the item call for, and every field's contents
// must be as wide as the field or marked with "%", and stand for the number.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/using_formatter.h"
#include "tests/fakes/fakes.h"

namespace {

// Turns the input into a template and a series of items, feeds both to the formatter, and compares
// each result with a prediction. The first byte sets the template's length, the following ones its
// characters, and the rest are tagged items. The channel keeps what is written, while fieldsOf
// works out the expected fields on its own. An item must either raise the predicted error and
// write no text, or write exactly one text, which is then judged against the field and the item.
class RecordingChannel : public rp::OutputChannel {
 public:
  int column() const override { return 0; }
  int width() const override { return 255; }
  void lineEnd() override { ++lineEnds; }
  void putChar(std::uint8_t byte) override { literals.push_back(static_cast<char>(byte)); }
  void putText(std::string_view text) override { texts.emplace_back(text); }
  std::string literals;
  std::vector<std::string> texts;
  int lineEnds = 0;
};

struct Field {
  bool digits;
  std::size_t before;
  bool point;
  std::size_t decimals;
  // The point takes a place of its own: "##.#" is 2 + 1 + 1 = 4 wide, and "##." is 3. A "!" field
  // is 1 wide.
  std::size_t width() const { return digits ? before + (point ? 1 + decimals : 0) : 1; }
};

// The fields of a template, read the way a template is meant.
std::vector<Field> fieldsOf(std::string_view format) {
  std::vector<Field> fields;
  for (std::size_t i = 0; i < format.size();) {
    if (format[i] == '!') {
      fields.push_back({false, 0, false, 0});
      ++i;
    } else if (format[i] == '#') {
      Field field{true, 0, false, 0};
      for (; i < format.size() && format[i] == '#'; ++i) {
        ++field.before;
      }
      // A point belongs to a field only after a "#"; in ".##" it is skipped as a literal and the
      // field has two places before and no point.
      if (i < format.size() && format[i] == '.') {
        field.point = true;
        for (++i; i < format.size() && format[i] == '#'; ++i) {
          ++field.decimals;
        }
      }
      fields.push_back(field);
    } else {
      ++i;
    }
  }
  return fields;
}

void check(bool holds) {
  if (!holds) {
    __builtin_trap();
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The contents stand for the value within half a unit of their last place.
void checkNumber(const std::string& text, const Field& field, float value) {
  // Negative zero is not below zero, so its text must show no minus sign.
  const bool negative = value < 0.0F;
  check(!text.empty());
  // Infinities and NaNs have no digits to compare, so only the percent mark is required.
  if (!std::isfinite(value)) {
    check(text[0] == '%');
    return;
  }
  std::size_t i = 0;
  if (text[0] == '%') {
    // The mark means that the number did not fit, so the text must be longer than the field even
    // though the mark itself counts.
    check(text.size() > field.width());
    i = 1;
  } else {
    check(text.size() == field.width());
  }
  const bool exponentForm = text.find('E') != std::string::npos;
  if (exponentForm) {
    // In exponent form one character, a minus or a blank, stands directly before the digits; the
    // other form may have several blanks first.
    check(text[i] == (negative ? '-' : ' '));
    ++i;
  } else {
    while (i < text.size() && text[i] == ' ') {
      ++i;
    }
    check((i < text.size() && text[i] == '-') == negative);
    if (negative) {
      ++i;
    }
  }
  std::size_t before = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    ++before;
  }
  std::size_t decimals = 0;
  if (field.point) {
    check(i < text.size() && text[i] == '.');
    for (++i; i < text.size() && isDigit(text[i]); ++i) {
      ++decimals;
    }
    check(decimals == field.decimals);
  }
  // One unit of the last place shown: 0.01 with two decimals, 1 with none.
  long double unit = std::pow(10.0L, -static_cast<long double>(field.point ? field.decimals : 0));
  // This reading is kept only for text in plain form without a percent mark; the branches below
  // read the other forms again from the right offset.
  long double shown = std::strtold(text.c_str() + (text[0] == '%' ? 2 : 0), nullptr);
  if (exponentForm) {
    check(i + 4 == text.size() && text[i] == 'E' && (text[i + 1] == '+' || text[i + 1] == '-'));
    check(isDigit(text[i + 2]) && isDigit(text[i + 3]));
    const int exponent = std::atoi(text.c_str() + i + 1);
    // The exponent scales the last place too: with two decimals and E+05 the unit is 0.01 * 100000
    // = 1000, so the text may be off by 500.
    unit *= std::pow(10.0L, static_cast<long double>(exponent));
    shown = std::strtold(text.c_str() + 2, nullptr);
    shown = std::fabs(shown);
  } else {
    check(i == text.size());
    if (text[0] == '%') {
      shown = std::strtold(text.c_str() + 1, nullptr);
    }
    shown = std::fabs(shown);
  }
  const long double magnitude = std::fabs(static_cast<long double>(value));
  // Signs were checked above, so magnitudes are compared. For "##.#", 12.3 may stand for 12.34,
  // since 0.04 is within 0.05. The tiny extra terms allow for rounding in the long double
  // arithmetic.
  check(std::fabs(shown - magnitude) <= unit / 2 * (1 + 1e-15L) + magnitude * 1e-17L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::size_t at = 0;
  const std::size_t length = data[at++] % 48;
  std::string format;
  for (; format.size() < length && at < size; ++at) {
    const std::uint8_t b = data[at];
    // Bytes below 192 pick one of seven characters, two of them "#", so that fields are frequent:
    // byte 3 gives "!". Higher bytes go in unchanged as literals.
    format.push_back(b < 192 ? "##.!: x"[b % 7] : static_cast<char>(b));
  }
  const std::vector<Field> fields = fieldsOf(format);

  rp::testing::ThrowingEnding ending;
  RecordingChannel channel;
  rp::UsingFormatter formatter(ending);
  formatter.begin(channel, format);
  std::size_t given = 0;  // items on the current line
  while (at < size) {
    const std::uint8_t tag = data[at++];
    // This must be tested before the low bit, because 0xFF is odd and would otherwise be taken as
    // a number.
    if (tag == 0xFF) {
      formatter.endLine();
      formatter.begin(channel, format);
      given = 0;
      continue;
    }
    const bool isNumber = (tag & 1) != 0;
    float value = 0.0F;
    std::string text;
    if (isNumber) {
      std::uint32_t bits = 0;
      for (int i = 0; i < 4 && at < size; ++i) {
        // The first byte is the highest: 3F 80 00 00 gives 1.0. Any bit pattern may result,
        // including infinities and NaNs, and an input that ends early leaves fewer bytes in the
        // low end.
        bits = bits << 8 | data[at++];
      }
      value = std::bit_cast<float>(bits);
    } else {
      // Bits 1 and 2 of the tag hold the text's length, 0 to 3: tag 6 asks for three bytes.
      for (std::size_t n = (tag >> 1) % 4; n > 0 && at < size; --n) {
        text.push_back(static_cast<char>(data[at++]));
      }
    }

    const std::size_t textsBefore = channel.texts.size();
    const std::optional<rp::ErrorNumber> error = rp::testing::raised([&] {
      if (isNumber) {
        formatter.addNumber(value);
      } else {
        formatter.addText(text);
      }
    });

    if (fields.empty()) {
      check(error == rp::ErrorNumber::kIllegalFunctionCall);
    } else {
      // The template starts over when its fields are used up: with two fields, the third item goes
      // to the first field.
      const Field& field = fields[given % fields.size()];
      // Width is judged before type, so a text item that meets a number field of 25 places must
      // raise the illegal call, not the type mismatch.
      if (field.digits && field.width() > 24) {
        check(error == rp::ErrorNumber::kIllegalFunctionCall);
      } else if (field.digits != isNumber) {
        check(error == rp::ErrorNumber::kTypeMismatch);
      } else {
        check(!error);
        check(channel.texts.size() == textsBefore + 1);
        const std::string& written = channel.texts.back();
        if (isNumber) {
          checkNumber(written, field, value);
        } else {
          check(written.size() == 1 && written[0] == (text.empty() ? ' ' : text[0]));
        }
      }
    }
    if (error) {
      // The program would end here; the next item starts a new line.
      check(channel.texts.size() == textsBefore);
      formatter.begin(channel, format);
      given = 0;
    } else {
      ++given;
    }
  }
  formatter.endLine();
  return 0;
}
