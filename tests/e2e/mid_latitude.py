"""Mid-latitude sailing worked out apart from the program: decimal arithmetic
at 60 digits with its own series for pi, the cosine and the arctangent, on
the positions as the program holds them (each a single-precision number).
Standard library only.

A leg's distance is sqrt(dLat^2 + (cos(midLat) dLon)^2) times 60 miles, dLon
the short way round; its course the angle from north of the vector
(departure east, difference of latitude north). What the table shows is each
result rounded to a single, as the program stores it, and then to the
digits of its column, halves away from zero."""

import decimal
import struct
from decimal import Decimal
from fractions import Fraction

CONTEXT = decimal.Context(prec=60, rounding=decimal.ROUND_HALF_EVEN)


def single(value):
    """The single-precision number nearest to value (a Decimal or Fraction),
    ties to even, as an exact Decimal."""
    exact = Fraction(value)
    if exact < 0:
        return CONTEXT.minus(single(-exact))
    if exact == 0:
        return Decimal(0)

    def as_single(bits):
        return struct.unpack("<f", struct.pack("<I", bits))[0]

    # float() rounds to a double first: the nearest of the neighbouring
    # singles decides, so the double rounding cannot.
    near = struct.unpack("<I", struct.pack("<f", float(exact)))[0]
    candidates = [b for b in (near - 1, near, near + 1) if 0 <= b < 0x7F800000]
    best = min(candidates, key=lambda b: (abs(Fraction(as_single(b)) - exact), b & 1))
    return Decimal(as_single(best))


def pi():
    """Machin: pi = 16 atan(1/5) - 4 atan(1/239)."""
    def atan_inverse(n):
        x = CONTEXT.divide(Decimal(1), Decimal(n))
        x2 = CONTEXT.multiply(x, x)
        term, total, k, sign = x, Decimal(0), 1, 1
        while True:
            piece = CONTEXT.divide(term, Decimal(k))
            if piece == 0 or abs(piece) < Decimal("1e-70"):
                return total
            total = CONTEXT.add(total, piece) if sign > 0 else CONTEXT.subtract(total, piece)
            term = CONTEXT.multiply(term, x2)
            k += 2
            sign = -sign
    return CONTEXT.subtract(CONTEXT.multiply(16, atan_inverse(5)),
                            CONTEXT.multiply(4, atan_inverse(239)))


PI = pi()


def cosine(x):
    """Taylor series, |x| below 2 here (a mid-latitude in radians)."""
    x2 = CONTEXT.multiply(x, x)
    term, total, n = Decimal(1), Decimal(1), 0
    while True:
        n += 2
        term = CONTEXT.divide(CONTEXT.multiply(CONTEXT.minus(term), x2), Decimal(n * (n - 1)))
        if abs(term) < Decimal("1e-70"):
            return total
        total = CONTEXT.add(total, term)


def arctangent(x):
    """For x >= 0: halve the argument until it is small, then the series."""
    halvings = 0
    while x > Decimal("0.1"):
        # atan x = 2 atan(x / (1 + sqrt(1 + x^2)))
        x = CONTEXT.divide(x, CONTEXT.add(1, CONTEXT.add(1, CONTEXT.multiply(x, x)).sqrt(CONTEXT)))
        halvings += 1
    x2 = CONTEXT.multiply(x, x)
    term, total, k, sign = x, Decimal(0), 1, 1
    while True:
        piece = CONTEXT.divide(term, Decimal(k))
        if abs(piece) < Decimal("1e-70"):
            break
        total = CONTEXT.add(total, piece) if sign > 0 else CONTEXT.subtract(total, piece)
        term = CONTEXT.multiply(term, x2)
        k += 2
        sign = -sign
    return CONTEXT.multiply(total, CONTEXT.power(Decimal(2), halvings))


def course(north, east):
    """Degrees clockwise from north of the vector (east, north), 0 to 360."""
    if north == 0 and east == 0:
        return Decimal(0)
    half = CONTEXT.divide(PI, 2)
    if north == 0:
        angle = half
    else:
        angle = arctangent(abs(CONTEXT.divide(east, north)))
    # angle is from the north-south line towards east or west.
    if north >= 0 and east >= 0:
        radians = angle
    elif north < 0 and east >= 0:
        radians = CONTEXT.subtract(PI, angle)
    elif north < 0:
        radians = CONTEXT.add(PI, angle)
    else:
        radians = CONTEXT.subtract(CONTEXT.multiply(2, PI), angle)
    return CONTEXT.divide(CONTEXT.multiply(radians, 180), PI)


def coordinate(text):
    """'41 30.00N' or '071 00.00W' to signed degrees in the program's sense
    (north and west positive), as the program stores it: the degrees, the
    minutes rounded to a single and the sum rounded to a single."""
    hemisphere = text[-1]
    degrees, minutes = text[:-1].split()
    whole = Decimal(int(degrees))
    parts = single(Decimal(minutes))
    value = single(CONTEXT.add(whole, CONTEXT.divide(parts, 60)))
    return value if hemisphere in "NW" else CONTEXT.minus(value)


def position(line):
    """'41 30.00N 071 00.00W' to (latitude, longitude), north and west positive."""
    words = line.split()
    return coordinate(words[0] + " " + words[1]), coordinate(words[2] + " " + words[3])


def shown(value, decimals):
    """value to the digits of its column, halves away from zero."""
    return str(value.quantize(Decimal(1).scaleb(-decimals), rounding=decimal.ROUND_HALF_UP,
                              context=CONTEXT))


def trip(lines):
    """The rows (miles, total, course) of a trip of positions, as shown."""
    rows = []
    total = Decimal(0)
    points = [position(line) for line in lines]
    for (lat0, lon0), (lat1, lon1) in zip(points, points[1:]):
        d_lat = CONTEXT.subtract(lat1, lat0)
        d_lon = CONTEXT.subtract(lon1, lon0)
        if d_lon > 180:
            d_lon = CONTEXT.subtract(d_lon, 360)
        elif d_lon < -180:
            d_lon = CONTEXT.add(d_lon, 360)
        mid = CONTEXT.divide(CONTEXT.multiply(CONTEXT.add(lat0, lat1), PI), 360)
        departure = CONTEXT.multiply(cosine(mid), d_lon)
        miles = single(CONTEXT.multiply(
            CONTEXT.add(CONTEXT.multiply(d_lat, d_lat),
                        CONTEXT.multiply(departure, departure)).sqrt(CONTEXT), 60))
        total = single(CONTEXT.add(total, miles))
        # West is positive in the program's sense: east is its negation.
        bearing = single(course(d_lat, CONTEXT.minus(departure)))
        rows.append((shown(miles, 2), shown(total, 2), shown(bearing, 1)))
    return rows
