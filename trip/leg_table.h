#pragma once

#include <array>

namespace rp {

inline constexpr int kLastLeg = 50;

// One leg: the position as typed and in degrees, and what was computed for
// the leg that ends here. All single precision.
struct LegSlot {
  float latDegrees = 0.0F;
  float latMinutes = 0.0F;
  float latitude = 0.0F;
  float lonDegrees = 0.0F;
  float lonMinutes = 0.0F;
  float longitude = 0.0F;
  float legMiles = 0.0F;
  float cumulativeMiles = 0.0F;
  float bearing = 0.0F;
  // Set when a world position is stored. The world run takes a latitude of
  // zero as the equator, so this, not the latitude, tells it that the slot
  // is filled; the fixed form never looks at it.
  bool entered = false;
};

// Slot 0 is the point of departure, slots 1 to 50 the turning points. A slot
// whose latitude is exactly zero is empty.
struct LegTable {
  std::array<LegSlot, kLastLeg + 1> slots{};

  LegSlot& operator[](int leg) { return slots.at(static_cast<std::size_t>(leg)); }
  const LegSlot& operator[](int leg) const { return slots.at(static_cast<std::size_t>(leg)); }
};

// The legs of the trip: slot 0 and the unbroken run of filled slots from 1.
int countLegs(const LegTable& table);
// The same for the world run, where a slot is filled once a position was
// entered for it, on the equator too.
int countEnteredLegs(const LegTable& table);
// Zeroes every field of slots 0 to count.
void clearLegs(LegTable& table, int count);

}  // namespace rp
