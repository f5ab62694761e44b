/*
 * Searches a fixed table for the VT100 character that can stand for a screen byte.
 */
#include "platform/linux/cp437.h"

#include <array>

namespace rp::cp437 {
namespace {

struct LineDrawing {
  std::uint8_t byte;
  char vt100;
};
// The VT100 special graphics set as terminfo's acsc names it.
constexpr LineDrawing kLineDrawing[] = {
    {218, 'l'}, {192, 'm'}, {191, 'k'}, {217, 'j'}, {195, 't'}, {180, 'u'}, {193, 'v'},
    {194, 'w'}, {196, 'q'}, {179, 'x'}, {197, 'n'}, {4, '`'},   {177, 'a'}, {176, 'h'},
    {248, 'f'}, {241, 'g'}, {250, '~'}, {249, '~'}, {7, '~'},   {27, ','},  {26, '+'},
    {25, '.'},  {24, '-'},  {219, '0'}, {243, 'y'}, {242, 'z'}, {227, '{'}, {156, '}'},
};

}  // namespace

// Several bytes may share a character: 7, 249 and 250 all give '~'. A byte without an entry, such
// as 205 (the double horizontal line), gives nothing.
std::optional<char> vt100LineDrawing(std::uint8_t byte) {
  for (const LineDrawing& entry : kLineDrawing) {
    if (entry.byte == byte) return entry.vt100;
  }
  return std::nullopt;
}

}  // namespace rp::cp437
