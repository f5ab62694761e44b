/*
 * Checks the conversions between code page 437 bytes, Unicode code points, UTF-8 text and VT100
 * line-drawing letters. Fixed pairs pin down chosen glyphs, and a pass over all 256 bytes checks
 * that the two directions agree. Code points outside the set must give no byte.
 */
#include "platform/linux/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace rp {
namespace {

TEST(Cp437Test, GlyphsOfTheBytesTheScreenShows) {
  struct Case {
    int byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0, U' '},        {1, U'\u263A'},   {2, U'\u263B'},   {3, U'\u2665'},   {7, U'\u2022'},
      {8, U'\u25D8'},   {9, U'\u25CB'},   {10, U'\u25D9'},  {13, U'\u266A'},  {24, U'\u2191'},
      {26, U'\u2192'},  {27, U'\u2190'},  {31, U'\u25BC'},  {32, U' '},       {65, U'A'},
      {126, U'~'},      {127, U'\u2302'}, {128, U'\u00C7'}, {130, U'\u00E9'}, {156, U'\u00A3'},
      {179, U'\u2502'}, {196, U'\u2500'}, {201, U'\u2554'}, {219, U'\u2588'}, {225, U'\u00DF'},
      {227, U'\u03C0'}, {241, U'\u00B1'}, {248, U'\u00B0'}, {250, U'\u00B7'}, {254, U'\u25A0'},
      {255, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437::toUnicode(static_cast<std::uint8_t>(c.byte)), c.glyph) << c.byte;
  }
}

TEST(Cp437Test, EveryByteButZeroRoundTripsAndNoGlyphIsAControlCode) {
  // Collects the glyphs so far; an insert that fails means that two bytes share a glyph, which
  // would leave the way back ambiguous.
  std::set<char32_t> seen;
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = cp437::toUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_GE(glyph, U' ') << byte;
    EXPECT_NE(glyph, U'\x7f') << byte;
    // Byte 0 would fail both checks below: its blank is found again at byte 32, and the way back
    // can name only one of the two.
    if (byte == 0) continue;  // shown as a blank, which is byte 32
    EXPECT_TRUE(seen.insert(glyph).second) << "glyph used twice, byte " << byte;
    EXPECT_EQ(cp437::fromUnicode(glyph), byte) << byte;
  }
}

TEST(Cp437Test, CodePointsWithoutAGlyph) {
  for (char32_t cp : {U'\0', U'\x01', U'\x1b', U'\x7f', U'\u0080', U'\u20AC', U'\U0001F600'}) {
    EXPECT_FALSE(cp437::fromUnicode(cp).has_value()) << static_cast<unsigned>(cp);
  }
  // Look-alikes people type for the Greek letters of the set.
  EXPECT_EQ(cp437::fromUnicode(U'\u03B2'), 225);
  // Byte 225 already has U+00DF as its glyph, so fromUnicode takes more code points than toUnicode
  // gives out.
  EXPECT_EQ(cp437::fromUnicode(U'\u03BC'), 230);
}

TEST(Cp437Test, Utf8OfGlyphs) {
  // U+00B0 needs two bytes: the lead C2 carries the top bits and B0 the low six. U+263A below
  // needs three.
  EXPECT_EQ(cp437::utf8Glyph(248), "\xc2\xb0");
  EXPECT_EQ(cp437::utf8Glyph(1), "\xe2\x98\xba");
  EXPECT_EQ(cp437::utf8Glyph(0), " ");
  EXPECT_EQ(cp437::utf8Glyph('a'), "a");
  EXPECT_EQ(cp437::utf8Glyph(127), "\xe2\x8c\x82");
  // The glyphs of the set need at most three bytes, so the four-byte form is tested through
  // appendUtf8 directly.
  std::string four;
  cp437::appendUtf8(four, U'\U0001F600');
  EXPECT_EQ(four, "\xf0\x9f\x98\x80");
}

// The letters draw these shapes only while the terminal has its line-drawing character set
// selected. A byte without a counterpart there gives no value, so a caller must check before using
// the result.
TEST(Cp437Test, LineDrawingStandIns) {
  EXPECT_EQ(cp437::vt100LineDrawing(248), 'f');            // degree
  EXPECT_EQ(cp437::vt100LineDrawing(196), 'q');            // horizontal line
  EXPECT_EQ(cp437::vt100LineDrawing(179), 'x');            // vertical line
  EXPECT_EQ(cp437::vt100LineDrawing(218), 'l');            // upper left corner
  EXPECT_EQ(cp437::vt100LineDrawing(241), 'g');            // plus/minus
  EXPECT_FALSE(cp437::vt100LineDrawing(201).has_value());  // double lines: none
  EXPECT_FALSE(cp437::vt100LineDrawing('A').has_value());
}

}  // namespace
}  // namespace rp
