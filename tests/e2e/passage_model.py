"""A passage plan worked out apart from the program: mid-latitude sailing in
binary64, times as exact fractions of the typed speed, arrivals by the
standard library's calendar and zones. Each value the program shows is
checked against this, and a value this model finds close to a rounding edge
is refused as a test case, so that the two ways of working cannot part on
the last digit."""

import datetime
import math
from fractions import Fraction

# How far from a rounding edge a value must stand to be a fair test: far
# beyond the single-precision error of the program's stored miles.
MINUTE_MARGIN = Fraction(1, 100)
TENTH_MARGIN = Fraction(1, 1000)


def degrees(text):
    """'41 27.80N' -> signed degrees, north and east positive."""
    number, hemisphere = text[:-1].split(), text[-1]
    value = Fraction(number[0]) + Fraction(number[1]) / 60
    return float(-value if hemisphere in "SW" else value)


def leg(start, end):
    """Miles and true course of a leg between (north, east) positions."""
    (lat1, lon1), (lat2, lon2) = start, end
    d_lat = lat2 - lat1
    d_lon = (lon2 - lon1 + 180) % 360 - 180
    east = d_lon * math.cos(math.radians((lat1 + lat2) / 2))
    miles = 60 * math.hypot(d_lat, east)
    course = math.degrees(math.atan2(east, d_lat)) % 360
    return miles, course


def half_up(value, unit, margin):
    """value rounded to a whole number of units, halves up, after making
    sure it is not near a half."""
    scaled = Fraction(value) / unit
    fraction = scaled - math.floor(scaled)
    assert abs(fraction - Fraction(1, 2)) > margin, f"{float(value)} is too near a half"
    return math.floor(scaled + Fraction(1, 2))


def duration(minutes, days):
    hours, rest = divmod(minutes, 60)
    if not days:
        return f"{hours}h{rest:02d}"
    return f"{hours // 24}d{hours % 24:02d}h{rest:02d}"


class Plan:
    """Each leg's time, the running time, the arrivals and the magnetic
    courses of a passage."""

    def __init__(self, positions, speed, departure=None, variation_west=None):
        points = [(degrees(lat), degrees(lon)) for lat, lon in positions]
        speed = Fraction(speed)
        self.legs = [leg(a, b) for a, b in zip(points, points[1:])]
        self.leg_minutes, self.running_minutes, total = [], [0], 0.0
        for miles, _ in self.legs:
            total += miles
            self.leg_minutes.append(half_up(Fraction(miles) * 60 / speed, 1, MINUTE_MARGIN))
            self.running_minutes.append(half_up(Fraction(total) * 60 / speed, 1, MINUTE_MARGIN))
        self.days = self.running_minutes[-1] >= 100 * 60
        self.departure = departure
        self.arrivals = [departure + datetime.timedelta(minutes=m) for m in self.running_minutes] \
            if departure else []
        self.magnetic = []
        if variation_west is not None:
            for _, course in self.legs:
                value = (Fraction(course) + Fraction(variation_west)) % 360
                # North by the compass is 0.0, also rounded up from 359.95.
                tenths = half_up(value, Fraction(1, 10), TENTH_MARGIN) % 3600
                self.magnetic.append(Fraction(tenths, 10))

    def leg_texts(self):
        return [duration(m, self.days) for m in self.leg_minutes]

    def running_texts(self):
        return [duration(m, self.days) for m in self.running_minutes]

    def arrival_texts(self):
        """The day of the month and the clock time, as the table shows them."""
        return [a.strftime("%d %H:%M") for a in self.arrivals]

    def magnetic_texts(self):
        return [f"{float(m):.1f}" for m in self.magnetic]
