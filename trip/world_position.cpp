/*
 * Turns a typed position line into whole degrees and hundredths of a minute, moves such positions
 * into and out of a leg slot, and writes them as text. A line of 13 characters is tried as the
 * fixed form first; failing that, it is cut into tokens which a parser reads from left to right.
 * Both ways end in coordinateOf, which checks the range and rounds. Digits stay strings until
 * then, so that no binary fraction can shift a half. In a slot south and east are negative, and
 * the sign alone records the hemisphere.
 */
#include "trip/world_position.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "services/ascii.h"
#include "services/failure_sites.h"

namespace rp {
namespace {

// The cast matters where char is signed: the byte then compares as a negative number, and a plain
// 248 would never equal it.
constexpr char kTypedDegreeMark = static_cast<char>(248);
constexpr char kMinuteByte = '\'';
constexpr int kLatitudeLimit = 90;
constexpr int kLongitudeLimit = 180;
constexpr int kHundredthsPerDegree = 6000;
// The fixed form: ddmmmm ddmmmm.
constexpr std::size_t kFixedFormLength = 13;

// The pieces a position line is made of; blanks only part them.
enum class TokenKind { kNumber, kLetter, kDegreeMark, kMinuteMark, kComma, kEnd };

// The views point into the line being parsed, so tokens must not outlive it.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string_view whole;     // a number's digits before the point
  std::string_view fraction;  // and after it; empty without a point
  bool point = false;
  char letter = 0;  // a hemisphere letter, upper case
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns `at` itself when no digit stands there, which is how tokensOf notices a point with
// nothing after it.
std::size_t digitsFrom(std::string_view line, std::size_t at) {
  std::size_t end = at;
  while (end < line.size() && isDigit(line[end])) {
    ++end;
  }
  return end;
}

// The tokens of the line, ending in kEnd; nothing for a byte that belongs
// to no token (a sign, a stray point, any other letter).
std::optional<std::vector<Token>> tokensOf(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    Token token;
    if (c == ' ') {
      ++i;
      continue;
    }
    if (isDigit(c)) {
      const std::size_t end = digitsFrom(line, i);
      token.kind = TokenKind::kNumber;
      token.whole = line.substr(i, end - i);
      i = end;
      if (i < line.size() && line[i] == '.') {
        const std::size_t fractionEnd = digitsFrom(line, i + 1);
        // A point needs a digit on either side.
        if (fractionEnd == i + 1) {
          return std::nullopt;
        }
        token.point = true;
        token.fraction = line.substr(i + 1, fractionEnd - i - 1);
        i = fractionEnd;
      }
      tokens.push_back(token);
      continue;
    }
    const char upper = upperCaseLetter(c);
    if (upper == 'N' || upper == 'S' || upper == 'E' || upper == 'W') {
      token.kind = TokenKind::kLetter;
      token.letter = upper;
    } else if (c == kTypedDegreeMark) {
      token.kind = TokenKind::kDegreeMark;
    } else if (c == kMinuteByte) {
      token.kind = TokenKind::kMinuteMark;
    } else if (c == ',') {
      token.kind = TokenKind::kComma;
    } else {
      return std::nullopt;
    }
    tokens.push_back(token);
    ++i;
  }
  // The closing kEnd also keeps the list from being empty, which PositionParser::is needs for its
  // size() - 1.
  tokens.push_back(Token{});
  return tokens;
}

// Has no overflow check: the callers pass at most three digits, having refused or split longer
// numbers first.
int valueOf(std::string_view digits) {
  int value = 0;
  for (const char c : digits) {
    value = value * 10 + (c - '0');
  }
  return value;
}

bool allZero(std::string_view digits) { return digits.find_first_not_of('0') == digits.npos; }

// Digits past the end count as zero, so minutes typed 30.5 read as 30.50.
int digitAt(std::string_view digits, std::size_t i) {
  return i < digits.size() ? digits[i] - '0' : 0;
}

// A coordinate's magnitude exactly as typed: whole degrees and the digits
// of the minutes (at most two before the point).
struct Typed {
  int degrees = 0;
  std::string minutesWhole;
  std::string minutesFraction;
};

// 60 times 0.F, exactly: 6F with the point two digits in.
Typed fromDecimalDegrees(std::string_view whole, std::string_view fraction) {
  Typed typed{valueOf(whole), "0", ""};
  if (fraction.empty()) {
    return typed;
  }
  // One place longer than the fraction, for the last carry. The loop multiplies by 6 from the
  // right: for .25, 5 gives 30 (write 0, carry 3), 2 gives 15 (write 5, carry 1), so six is "150",
  // or 15.0 minutes. The carry is at most 5, so the minutes stay below 60.
  std::string six(fraction.size() + 1, '0');
  int carry = 0;
  for (std::size_t i = fraction.size(); i-- > 0;) {
    const int d = (fraction[i] - '0') * 6 + carry;
    six[i + 1] = static_cast<char>('0' + d % 10);
    carry = d / 10;
  }
  six[0] = static_cast<char>('0' + carry);
  typed.minutesWhole = six.substr(0, 2);
  typed.minutesFraction = six.substr(2);
  return typed;
}

// Checked against the range, then rounded to the hundredth of a minute,
// half up; 59.995 minutes and more carry into the next degree.
std::optional<WorldCoordinate> coordinateOf(const Typed& typed, int limit, char letter) {
  if (valueOf(typed.minutesWhole) >= 60 || typed.degrees > limit) {
    return std::nullopt;
  }
  // The limit itself is allowed only with every minute digit zero, tested before rounding: 90
  // 00.001 is refused although it would round to 90 00.00.
  if (typed.degrees == limit && !(allZero(typed.minutesWhole) && allZero(typed.minutesFraction))) {
    return std::nullopt;
  }
  int hundredths = valueOf(typed.minutesWhole) * 100 + digitAt(typed.minutesFraction, 0) * 10 +
                   digitAt(typed.minutesFraction, 1);
  // The third decimal alone decides, since the digits are cut and not yet rounded: 30.005 becomes
  // 3001 and 30.00499 stays 3000.
  if (digitAt(typed.minutesFraction, 2) >= 5) {
    ++hundredths;
  }
  WorldCoordinate coordinate{typed.degrees, hundredths, static_cast<Hemisphere>(letter)};
  // 89 59.995 gives 5999 + 1 = 6000 and becomes 90 00.00. This cannot pass the limit, because a
  // coordinate already at the limit has no minutes to round up.
  if (coordinate.hundredths == kHundredthsPerDegree) {
    ++coordinate.degrees;
    coordinate.hundredths = 0;
  }
  return coordinate;
}

// Reads the tokens once, without stepping back; at_ is the next token to read. It holds a
// reference to the token list, which must outlive it.
class PositionParser {
 public:
  explicit PositionParser(const std::vector<Token>& tokens) : tokens_(tokens) {}

  std::optional<WorldPosition> position() {
    const auto latitude = coordinate(kLatitudeLimit, 'N', 'S');
    if (!latitude) {
      return std::nullopt;
    }
    // The comma is optional, but it can part two numbers that would otherwise be read together: in
    // "N41, 71W" it keeps 71 from being taken as the minutes of 41.
    if (is(TokenKind::kComma)) {
      ++at_;
    }
    const auto longitude = coordinate(kLongitudeLimit, 'W', 'E');
    // Requiring kEnd here refuses a line with anything left over after the longitude.
    if (!longitude || !is(TokenKind::kEnd)) {
      return std::nullopt;
    }
    return WorldPosition{*latitude, *longitude};
  }

 private:
  // Looking past the last token sees kEnd again, so a look ahead needs no bounds check of its own.
  bool is(TokenKind kind, std::size_t ahead = 0) const {
    return tokens_[std::min(at_ + ahead, tokens_.size() - 1)].kind == kind;
  }
  // Call only after is() has found a token other than kEnd; there is no bounds check here.
  const Token& take() { return tokens_[at_++]; }

  // One hemisphere letter, before the number or after it.
  std::optional<WorldCoordinate> coordinate(int limit, char positive, char negative) {
    char letter = 0;
    if (is(TokenKind::kLetter)) {
      letter = take().letter;
    }
    const auto typed = number();
    if (!typed) {
      return std::nullopt;
    }
    // A letter is taken after the number only if none came before it. In "N41 30.00 W071 00.00"
    // the W must be left for the longitude.
    if (letter == 0 && is(TokenKind::kLetter)) {
      letter = take().letter;
    }
    if (letter != positive && letter != negative) {
      return std::nullopt;
    }
    return coordinateOf(*typed, limit, letter);
  }

  // Tells the notations apart by the count of digits before the point and by what follows: up to
  // three digits are degrees, with separate minutes or decimals; four or five end in two digits of
  // minutes; six or more are refused.
  std::optional<Typed> number() {
    if (!is(TokenKind::kNumber)) {
      return std::nullopt;
    }
    const Token first = take();
    const std::size_t digits = first.whole.size();
    // Degrees and minutes apart: whole degrees, a blank or the degree mark,
    // then the minutes.
    const bool minutesFollow =
        is(TokenKind::kNumber) || (is(TokenKind::kDegreeMark) && is(TokenKind::kNumber, 1));
    // Degrees with a decimal point cannot have minutes as well, so "41.5" is taken as decimal
    // degrees whatever number comes next.
    if (!first.point && digits <= 3 && minutesFollow) {
      if (is(TokenKind::kDegreeMark)) {
        ++at_;
      }
      const Token minutes = take();
      if (minutes.whole.size() > 2) {
        return std::nullopt;
      }
      skipMinuteMark();
      return Typed{valueOf(first.whole), std::string(minutes.whole), std::string(minutes.fraction)};
    }
    // Degrees and minutes run together, as 4130.00 or 07100.00.
    if (digits == 4 || digits == 5) {
      // The last two digits are the minutes: 4130 splits into 41 and 30, 07100 into 071 and 00.
      skipMinuteMark();
      return Typed{valueOf(first.whole.substr(0, digits - 2)),
                   std::string(first.whole.substr(digits - 2)), std::string(first.fraction)};
    }
    if (digits <= 3) {
      if (is(TokenKind::kDegreeMark)) {
        ++at_;
      }
      return fromDecimalDegrees(first.whole, first.fraction);
    }
    return std::nullopt;
  }

  void skipMinuteMark() {
    if (is(TokenKind::kMinuteMark)) {
      ++at_;
    }
  }

  const std::vector<Token>& tokens_;
  std::size_t at_ = 0;
};

// The fixed form: ddmmmm ddmmmm, hundredths of a minute, north and west.
std::optional<WorldPosition> fixedForm(std::string_view line) {
  // The offsets below rely on the caller having checked the length. Position 6 must be a blank and
  // every other a digit, so "41 30N 71 00W", also 13 characters, fails here and goes on to the
  // tokens.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((i == 6) != (line[i] == ' ') || (i != 6 && !isDigit(line[i]))) {
      return std::nullopt;
    }
  }
  const auto coordinate = [&](std::size_t at, int limit,
                              char letter) -> std::optional<WorldCoordinate> {
    // "413000 710000" reads as 41 30.00 N and 71 00.00 W. With two digits of degrees a longitude
    // in this form ends below 100.
    const Typed typed{valueOf(line.substr(at, 2)), std::string(line.substr(at + 2, 2)),
                      std::string(line.substr(at + 4, 2))};
    return coordinateOf(typed, limit, letter);
  };
  const auto latitude = coordinate(0, kLatitudeLimit, 'N');
  const auto longitude = coordinate(7, kLongitudeLimit, 'W');
  if (!latitude || !longitude) {
    return std::nullopt;
  }
  return WorldPosition{*latitude, *longitude};
}

void storeCoordinate(const WorldCoordinate& coordinate, bool negative, float& degrees,
                     float& minutes, float& position, Arithmetic& arithmetic) {
  // The fixed form's steps; a south or east coordinate is the same
  // magnitude negated, and rounding to nearest is symmetric.
  Extended whole = coordinate.degrees;
  // Both parts are negated before they are stored, so that their sum keeps the magnitude: -41 and
  // -30 give -41.5, whereas negating the degrees alone would give -40.5. The position is worked
  // out from the stored floats, not from the exact values.
  Extended parts = arithmetic.divide(coordinate.hundredths, 100, site::kWorldMinutes);
  if (negative) {
    whole = whole.negated();
    parts = parts.negated();
  }
  degrees = arithmetic.store(whole, site::kWorldDegreesStored);
  minutes = arithmetic.store(parts, site::kWorldMinutesStored);
  position = arithmetic.store(
      arithmetic.add(degrees, arithmetic.divide(minutes, 60, site::kWorldPositionStored),
                     site::kWorldPositionStored),
      site::kWorldPositionStored);
}

// The cap keeps the conversion to int defined for huge values; a NaN fails the comparison too and
// gives 999.
int wholeDegrees(float degrees) {
  const double magnitude = std::fabs(degrees);
  return magnitude < 1000.0 ? static_cast<int>(magnitude) : 999;
}

// Rounds because a float seldom holds hundredths exactly: 29.99 is stored slightly low, and
// cutting it off would give 2998 instead of 2999.
int hundredthsOf(float minutes) {
  const double magnitude = std::fabs(static_cast<double>(minutes)) * 100.0;
  return magnitude < 100000.0 ? static_cast<int>(std::lround(magnitude)) : 99999;
}

double decimalDegrees(const WorldCoordinate& coordinate) {
  return coordinate.degrees + coordinate.hundredths / static_cast<double>(kHundredthsPerDegree);
}

// Pads with zeros on the left but never cuts: a value wider than `width` is written in full.
void putDigits(Text& text, int value, int width) {
  Text digits = std::to_string(value);
  if (digits.size() < static_cast<std::size_t>(width)) {
    text.append(static_cast<std::size_t>(width) - digits.size(), '0');
  }
  text += digits;
}

Text coordinateText(const WorldCoordinate& coordinate, int degreeDigits, std::uint8_t degreeMark) {
  Text text;
  putDigits(text, coordinate.degrees, degreeDigits);
  text += static_cast<char>(degreeMark);
  putDigits(text, coordinate.hundredths / 100, 2);
  text += '.';
  putDigits(text, coordinate.hundredths % 100, 2);
  text += kMinuteByte;
  text += static_cast<char>(coordinate.hemisphere);
  return text;
}

}  // namespace

std::optional<WorldPosition> parseWorldPosition(std::string_view line) {
  if (line.size() == kFixedFormLength) {
    if (auto position = fixedForm(line)) {
      return position;
    }
  }
  const auto tokens = tokensOf(line);
  if (!tokens) {
    return std::nullopt;
  }
  return PositionParser(*tokens).position();
}

// Setting `entered` is what puts the slot into the world run's trip, even at zero degrees.
void storeWorldPosition(const WorldPosition& position, LegSlot& slot, Arithmetic& arithmetic) {
  storeCoordinate(position.latitude, position.latitude.hemisphere == Hemisphere::kSouth,
                  slot.latDegrees, slot.latMinutes, slot.latitude, arithmetic);
  storeCoordinate(position.longitude, position.longitude.hemisphere == Hemisphere::kEast,
                  slot.lonDegrees, slot.lonMinutes, slot.longitude, arithmetic);
  slot.entered = true;
}

// The hemisphere comes from the sign bit, not from a comparison with zero, because a negative zero
// stands for south or east on the equator or the meridian.
WorldPosition worldPositionOf(const LegSlot& slot) {
  return WorldPosition{{wholeDegrees(slot.latDegrees), hundredthsOf(slot.latMinutes),
                        std::signbit(slot.latitude) ? Hemisphere::kSouth : Hemisphere::kNorth},
                       {wholeDegrees(slot.lonDegrees), hundredthsOf(slot.lonMinutes),
                        std::signbit(slot.longitude) ? Hemisphere::kEast : Hemisphere::kWest}};
}

SignedDegrees signedDegrees(const WorldPosition& position) {
  const double north = decimalDegrees(position.latitude);
  const double east = decimalDegrees(position.longitude);
  // Adding zero makes a negated zero plain zero.
  return SignedDegrees{(position.latitude.hemisphere == Hemisphere::kSouth ? -north : north) + 0.0,
                       (position.longitude.hemisphere == Hemisphere::kWest ? -east : east) + 0.0};
}

Text latitudeText(const WorldCoordinate& latitude, std::uint8_t degreeMark) {
  return coordinateText(latitude, 2, degreeMark);
}

Text longitudeText(const WorldCoordinate& longitude, std::uint8_t degreeMark) {
  return coordinateText(longitude, 3, degreeMark);
}

Text worldPositionText(const WorldPosition& position, std::uint8_t degreeMark) {
  return latitudeText(position.latitude, degreeMark) + "  " +
         longitudeText(position.longitude, degreeMark);
}

}  // namespace rp
