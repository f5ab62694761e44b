/*
 * Lays numbers and single characters into the fields of a template and sends the result to an
 * output channel, item by item. begin only stores the channel and the template; the first item
 * starts the scan. An item takes the pending field, puts out its contents and then scans on, so
 * the literals after a field go out with the item that filled it. An item that comes after the end
 * of the template starts it over: 1 and 2 in "##;" give " 1; 2;". A line without items writes no
 * literals, and after endLine an item is refused until begin has run again.
 */
#include "services/using_formatter.h"

#include <array>
#include <cmath>

#include "services/failure_sites.h"
#include "services/field_rounding.h"

namespace rp {
namespace {

// Wider fields are refused.
constexpr std::size_t kMostFieldPositions = 24;

// Room for the widest contents a field of 24 positions can take: "%", the
// sign, 27 digits and the point.
constexpr std::size_t kMostContents = 40;

class Contents {
 public:
  // The array has room because takeField refuses a field of more than 24 positions before
  // layOutNumber runs; a higher limit there needs a larger kMostContents.
  void put(char c) { bytes_[length_++] = c; }
  // Half open: from is written, to is not. Positions outside the significant digits are asked for
  // too, as the leading 0 when 0.05 fills "#.##".
  void putDigits(const DecimalDigits& number, int from, int to) {
    for (int i = from; i < to; ++i) {
      put(number.digitAt(i));
    }
  }
  std::string_view text() const { return {bytes_.data(), length_}; }

 private:
  std::array<char, kMostContents> bytes_{};
  std::size_t length_ = 0;
};

// "%", the sign or a blank, then the mantissa and a signed exponent.
void layOutExponentForm(const DecimalDigits& exact, bool negative, int before, bool point,
                        int decimals, Contents& out) {
  // A field of one position and no decimals would have no digit at all.
  const int lead = before - 1 + decimals > 0 ? before - 1 : 1;
  const DecimalDigits mantissa = roundedDigits(exact, lead + decimals);
  // Makes up for the moved point: 1234567 in "##" has 7 whole digits and a lead of 1, hence
  // exponent 6 and "% 1E+06".
  const int exponent = mantissa.pointAt - lead;
  out.put('%');
  out.put(negative ? '-' : ' ');
  out.putDigits(mantissa, 0, lead);
  if (point) {
    out.put('.');
    out.putDigits(mantissa, lead, lead + decimals);
  }
  out.put('E');
  out.put(exponent < 0 ? '-' : '+');
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude >= 100) {
    out.put(static_cast<char>('0' + magnitude / 100));
  }
  out.put(static_cast<char>('0' + magnitude / 10 % 10));
  out.put(static_cast<char>('0' + magnitude % 10));
}

void layOutNumber(float value, int before, bool point, int decimals, Contents& out) {
  // A zero of either sign is not negative.
  const bool negative = value < 0.0F;
  if (!std::isfinite(value)) {
    // No slot holds one; shown as a number too wide for any field.
    out.put('%');
    out.put(negative ? '-' : ' ');
    for (const char c : std::string_view(std::isnan(value) ? "NAN" : "INF")) {
      out.put(c);
    }
    return;
  }
  const DecimalDigits exact = exactDigits(value);
  // Whole digits are counted after rounding, since a carry can add one: 9.96 in "#.#" becomes
  // "%10.0". The exact digits are kept, so that the exponent form does not round a second time.
  const DecimalDigits rounded = roundedDigits(exact, exact.pointAt + decimals);
  const int whole = rounded.count == 0 || rounded.pointAt < 0 ? 0 : rounded.pointAt;
  const int needed = whole + (negative ? 1 : 0);
  const int excess = needed - before;
  // With one to four positions too many the number still goes out in full behind "%": 1234.5 in
  // "##.##" gives "%1234.50".
  if (excess >= 5) {
    layOutExponentForm(exact, negative, before, point, decimals, out);
    return;
  }
  bool zeroBeforePoint = false;
  if (excess > 0) {
    out.put('%');
  } else {
    int room = before - needed;
    // The zero takes only a position left free: 0.5 in "##.##" gives " 0.50", but -0.5 in "#.##"
    // gives "-.50".
    zeroBeforePoint = whole == 0 && room >= 1;
    if (zeroBeforePoint) {
      --room;
    }
    for (; room > 0; --room) {
      out.put(' ');
    }
  }
  if (negative) {
    out.put('-');
  }
  if (zeroBeforePoint) {
    out.put('0');
  } else {
    out.putDigits(rounded, 0, whole);
  }
  if (point) {
    // Below 1 the fraction starts before the first significant digit.
    out.put('.');
    out.putDigits(rounded, rounded.pointAt, rounded.pointAt + decimals);
  }
}

}  // namespace

UsingFormatter::UsingFormatter(ProgramEnding& ending) : ending_(ending) {}

void UsingFormatter::begin(OutputChannel& channel, std::string_view format) {
  channel_ = &channel;
  format_ = format;
  position_ = 0;
  pending_ = Field{};
}

void UsingFormatter::scan() {
  pending_ = Field{};
  while (position_ < format_.size()) {
    const char c = format_[position_];
    if (c == '!') {
      ++position_;
      pending_.kind = FieldKind::kOneCharacter;
      return;
    }
    // A point joins the field only after a "#"; the one in ".##" goes out as a literal.
    if (c == '#') {
      pending_.kind = FieldKind::kDigits;
      while (position_ < format_.size() && format_[position_] == '#') {
        ++pending_.before;
        ++position_;
      }
      if (position_ < format_.size() && format_[position_] == '.') {
        pending_.point = true;
        ++position_;
        while (position_ < format_.size() && format_[position_] == '#') {
          ++pending_.decimals;
          ++position_;
        }
      }
      return;
    }
    channel_->putChar(static_cast<std::uint8_t>(c));
    ++position_;
  }
}

const UsingFormatter::Field& UsingFormatter::takeField() {
  if (pending_.kind == FieldKind::kNone) {
    position_ = 0;
    if (channel_ != nullptr) {
      scan();
    }
    if (pending_.kind == FieldKind::kNone) {
      fail(ending_, ErrorNumber::kIllegalFunctionCall, site::kPatternHasNoField);
    }
  }
  if (pending_.kind == FieldKind::kDigits &&
      pending_.before + (pending_.point ? 1 + pending_.decimals : 0) > kMostFieldPositions) {
    fail(ending_, ErrorNumber::kIllegalFunctionCall, site::kFieldTooWide);
  }
  return pending_;
}

void UsingFormatter::addNumber(float value) {
  const Field& field = takeField();
  if (field.kind != FieldKind::kDigits) {
    fail(ending_, ErrorNumber::kTypeMismatch, site::kNumberInTextField);
  }
  Contents contents;
  layOutNumber(value, static_cast<int>(field.before), field.point, static_cast<int>(field.decimals),
               contents);
  channel_->putText(contents.text());
  // Must come last: field refers to pending_, which scan overwrites.
  scan();
}

void UsingFormatter::addText(std::string_view text) {
  const Field& field = takeField();
  if (field.kind != FieldKind::kOneCharacter) {
    fail(ending_, ErrorNumber::kTypeMismatch, site::kTextInNumberField);
  }
  const char first = text.empty() ? ' ' : text.front();
  channel_->putText(std::string_view(&first, 1));
  scan();
}

void UsingFormatter::endLine() {
  if (channel_ != nullptr) {
    channel_->lineEnd();
  }
  // Nothing is kept from one line to the next.
  channel_ = nullptr;
  format_ = {};
  position_ = 0;
  pending_ = Field{};
}

}  // namespace rp
