#pragma once

// Powers of ten for scaling a decimal mantissa in extended precision. Each
// entry is the exact power rounded once, to nearest with ties to even, to a
// 64-bit significand; up to 10^24 they are exact. A loop of multiplications
// would pile up one rounding per step, so the values are written out.

#include <array>

#include "services/extended.h"
#include "services/extended_literal.h"

namespace rp {

// The power 10^(d * 8^place) for an octal digit d of 1..7 sits at index
// place * 7 + d - 1: 10^1..10^7, then 10^8..10^56, then 10^64 and up.
inline constexpr int kPowerIndexStride = 7;

struct PowerOfTenTable {
  std::array<Extended, 18> positive;  // 10^1..10^7, 10^8..10^56, 10^64..10^256
  std::array<Extended, 19> negative;  // 10^-1..10^-7, 10^-8..10^-56, 10^-64..10^-320
};

inline constexpr PowerOfTenTable kPowerOfTenTable{
    {
        0x1.4000000000000000p+3_x80,    // 10^1
        0x1.9000000000000000p+6_x80,    // 10^2
        0x1.f400000000000000p+9_x80,    // 10^3
        0x1.3880000000000000p+13_x80,   // 10^4
        0x1.86a0000000000000p+16_x80,   // 10^5
        0x1.e848000000000000p+19_x80,   // 10^6
        0x1.312d000000000000p+23_x80,   // 10^7
        0x1.7d78400000000000p+26_x80,   // 10^8
        0x1.1c37937e08000000p+53_x80,   // 10^16
        0x1.a784379d99db4200p+79_x80,   // 10^24
        0x1.3b8b5b5056e16b3cp+106_x80,  // 10^32
        0x1.d6329f1c35ca4bfap+132_x80,  // 10^40
        0x1.5e531a0a1c872baep+159_x80,  // 10^48
        0x1.05031e2503da8940p+186_x80,  // 10^56
        0x1.84f03e93ff9f4daap+212_x80,  // 10^64
        0x1.27748f9301d319c0p+425_x80,  // 10^128
        0x1.c0e1ef1a724eaad6p+637_x80,  // 10^192
        0x1.54fdd7f73bf3bd1cp+850_x80,  // 10^256
    },
    {
        0x1.999999999999999ap-4_x80,     // 10^-1
        0x1.47ae147ae147ae14p-7_x80,     // 10^-2
        0x1.0624dd2f1a9fbe76p-10_x80,    // 10^-3
        0x1.a36e2eb1c432ca58p-14_x80,    // 10^-4
        0x1.4f8b588e368f0846p-17_x80,    // 10^-5
        0x1.0c6f7a0b5ed8d36cp-20_x80,    // 10^-6
        0x1.ad7f29abcaf48578p-24_x80,    // 10^-7
        0x1.5798ee2308c39dfap-27_x80,    // 10^-8
        0x1.cd2b297d889bc2b6p-54_x80,    // 10^-16
        0x1.357c299a88ea76a6p-80_x80,    // 10^-24
        0x1.9f623d5a8a732974p-107_x80,   // 10^-32
        0x1.16c262777579c58cp-133_x80,   // 10^-40
        0x1.7624f8a762fd82b2p-160_x80,   // 10^-48
        0x1.f62b0b257c0d1a5ep-187_x80,   // 10^-56
        0x1.50ffd44f4a73d34ap-213_x80,   // 10^-64
        0x1.bba08cf8c979c942p-426_x80,   // 10^-128
        0x1.23ff06eea847980cp-638_x80,   // 10^-192
        0x1.8062864ac6f43274p-851_x80,   // 10^-256
        0x1.fa01712e8f0471a2p-1064_x80,  // 10^-320
    },
};

}  // namespace rp
