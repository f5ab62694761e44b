#include "trip/leg_table.h"

namespace rp {

int countLegs(const LegTable& table) {
  for (int n = 1; n <= kLastLeg; ++n) {
    // -0 is zero too: the comparison is with the value, not the bits.
    if (table[n].latitude == 0.0F) {
      return n - 1;
    }
  }
  return kLastLeg;
}

int countEnteredLegs(const LegTable& table) {
  for (int n = 1; n <= kLastLeg; ++n) {
    if (!table[n].entered) {
      return n - 1;
    }
  }
  return kLastLeg;
}

void clearLegs(LegTable& table, int count) {
  for (int i = 0; i <= count; ++i) {
    table[i] = LegSlot{};
  }
}

}  // namespace rp
