#pragma once

#include <cstdint>

#include "services/ending_interface.h"

// Where each failure is reported: one named location per step that can fail,
// fixed once, so that no edit of the source moves a report's address. The
// unit names the module and the step the computation within it; calls that
// make one step together (a value and its store) share the step's location.
// A new site takes a new step of its unit's, never one already listed.
namespace rp::site {

// --- number from text -----------------------------------------------------
inline constexpr std::uint16_t kNumberFromTextUnit = 0x6E9D;
// A decimal number at or past the single's range.
inline constexpr FailureLocation kNumberOverflows{kNumberFromTextUnit, 0x00C0};
// A number that fits no variable of the answer.
inline constexpr FailureLocation kNumberDoesNotFit{kNumberFromTextUnit, 0x00D8};
// A number marked & outside the long integers.
inline constexpr FailureLocation kLongIntegerOutOfRange{kNumberFromTextUnit, 0x0119};
// A number marked % outside the integers.
inline constexpr FailureLocation kIntegerOutOfRange{kNumberFromTextUnit, 0x011E};

// --- printer channel -----------------------------------------------------
inline constexpr std::uint16_t kPrinterChannelUnit = 0xF8E2;
// A byte the printer refuses.
inline constexpr FailureLocation kPrinterByteFails{kPrinterChannelUnit, 0x0064};
// A channel number out of range, or no name.
inline constexpr FailureLocation kChannelNumberBad{kPrinterChannelUnit, 0x0073};
// A channel opened twice.
inline constexpr FailureLocation kChannelAlreadyOpen{kPrinterChannelUnit, 0x0077};
// A record length of zero or less.
inline constexpr FailureLocation kRecordLengthBad{kPrinterChannelUnit, 0x007A};
// A mode other than output or random.
inline constexpr FailureLocation kFileModeBad{kPrinterChannelUnit, 0x007D};
// No memory for the channel's record.
inline constexpr FailureLocation kChannelOutOfMemory{kPrinterChannelUnit, 0x0084};
// A name that names no printer.
inline constexpr FailureLocation kDeviceNameUnknown{kPrinterChannelUnit, 0x008C};
// A printer that cannot be opened.
inline constexpr FailureLocation kPrinterUnavailable{kPrinterChannelUnit, 0x0090};
// A printer that fails as it is closed.
inline constexpr FailureLocation kPrinterCloseFails{kPrinterChannelUnit, 0x00A0};
// A channel used before it is opened.
inline constexpr FailureLocation kChannelNotOpen{kPrinterChannelUnit, 0x00AA};

// --- prompted input ------------------------------------------------------
inline constexpr std::uint16_t kPromptedInputUnit = 0xBC84;
// A key asked for with no keyboard.
inline constexpr FailureLocation kKeyboardUnavailable{kPromptedInputUnit, 0x0076};
// A byte asked for past the end of the input.
inline constexpr FailureLocation kInputPastEnd{kPromptedInputUnit, 0x008F};

// --- screen model --------------------------------------------------------
inline constexpr std::uint16_t kScreenModelUnit = 0xA108;
// A console that cannot be the screen.
inline constexpr FailureLocation kScreenUnavailable{kScreenModelUnit, 0x001D};

// --- using formatter -----------------------------------------------------
inline constexpr std::uint16_t kUsingFormatterUnit = 0x96E8;
// A value for a pattern with no field.
inline constexpr FailureLocation kPatternHasNoField{kUsingFormatterUnit, 0x009A};
// A digit field of more positions than a number has.
inline constexpr FailureLocation kFieldTooWide{kUsingFormatterUnit, 0x009F};
// A number for a text field.
inline constexpr FailureLocation kNumberInTextField{kUsingFormatterUnit, 0x00A7};
// A text for a digit field.
inline constexpr FailureLocation kTextInNumberField{kUsingFormatterUnit, 0x00B3};

// --- arithmetic ---------------------------------------------------------
inline constexpr std::uint16_t kArithmeticUnit = 0xBBA7;
// The degree's size in radians.
inline constexpr FailureLocation kDegreesToRadians{kArithmeticUnit, 0x007E};

// --- leg computation -----------------------------------------------------
inline constexpr std::uint16_t kLegComputationUnit = 0xD315;
// The difference of latitude.
inline constexpr FailureLocation kLatitudeDifference{kLegComputationUnit, 0x0029};
// The middle latitude, the sum halved.
inline constexpr FailureLocation kMidLatitude{kLegComputationUnit, 0x002A};
// The sum of the latitudes, in radians.
inline constexpr FailureLocation kLatitudeSum{kLegComputationUnit, 0x002B};
// The middle latitude's cosine.
inline constexpr FailureLocation kMidLatitudeCosine{kLegComputationUnit, 0x002C};
// The difference of longitude.
inline constexpr FailureLocation kLongitudeDifference{kLegComputationUnit, 0x002D};
// The difference of longitude the short way east.
inline constexpr FailureLocation kLongitudeEastAbout{kLegComputationUnit, 0x0031};
// The difference of longitude the short way west.
inline constexpr FailureLocation kLongitudeWestAbout{kLegComputationUnit, 0x0032};
// The divisor of the course's tangent.
inline constexpr FailureLocation kCourseDivisor{kLegComputationUnit, 0x003C};
// The course's tangent.
inline constexpr FailureLocation kCourseTangent{kLegComputationUnit, 0x003D};
// The course's angle.
inline constexpr FailureLocation kCourseAngle{kLegComputationUnit, 0x003E};
// The difference of latitude squared.
inline constexpr FailureLocation kLatitudeSquared{kLegComputationUnit, 0x0052};
// The middle latitude's cosine squared.
inline constexpr FailureLocation kCosineSquared{kLegComputationUnit, 0x0053};
// The difference of longitude squared.
inline constexpr FailureLocation kLongitudeSquared{kLegComputationUnit, 0x0054};
// The sum of the squares.
inline constexpr FailureLocation kSquaresSum{kLegComputationUnit, 0x0055};
// The leg's miles.
inline constexpr FailureLocation kLegMiles{kLegComputationUnit, 0x0056};
// The running total.
inline constexpr FailureLocation kTotalMiles{kLegComputationUnit, 0x0058};
// The course from the quadrant's offset.
inline constexpr FailureLocation kBearingFromOffset{kLegComputationUnit, 0x005F};
// The course to the quadrant's offset.
inline constexpr FailureLocation kBearingPlusOffset{kLegComputationUnit, 0x0060};
// The course stored.
inline constexpr FailureLocation kBearingStored{kLegComputationUnit, 0x0061};

// --- leg entry -----------------------------------------------------------
inline constexpr std::uint16_t kLegEntryUnit = 0xEB91;
// The leg number kept as a single.
inline constexpr FailureLocation kLegNumberStored{kLegEntryUnit, 0x0028};
// A coordinate's degrees.
inline constexpr FailureLocation kDegreesStored{kLegEntryUnit, 0x0051};
// A coordinate's minutes.
inline constexpr FailureLocation kMinutesStored{kLegEntryUnit, 0x0052};
// A coordinate's position in degrees.
inline constexpr FailureLocation kPositionStored{kLegEntryUnit, 0x0053};

// --- passage plan --------------------------------------------------------
inline constexpr std::uint16_t kPassagePlanUnit = 0x0232;
// The next four are reached no more (the magnetic course is worked out in
// whole numbers); they keep their values, which no other site takes.
// The true course in millionths.
inline constexpr FailureLocation kMagneticScaled{kPassagePlanUnit, 0x00C4};
// The variation applied.
inline constexpr FailureLocation kMagneticVaried{kPassagePlanUnit, 0x00C5};
// The magnetic course brought up to the circle.
inline constexpr FailureLocation kMagneticAddCircle{kPassagePlanUnit, 0x00C7};
// The magnetic course brought within the circle.
inline constexpr FailureLocation kMagneticLessCircle{kPassagePlanUnit, 0x00C9};
// The magnetic course's tenths, as degrees, stored.
inline constexpr FailureLocation kMagneticStored{kPassagePlanUnit, 0x00CB};
// The miles in millionths of minutes.
inline constexpr FailureLocation kMinutesScaled{kPassagePlanUnit, 0x00D3};
// The minutes at the speed.
inline constexpr FailureLocation kMinutesAtSpeed{kPassagePlanUnit, 0x00D4};
// The minutes rounded.
inline constexpr FailureLocation kMinutesRounded{kPassagePlanUnit, 0x00D7};

// --- world position ------------------------------------------------------
inline constexpr std::uint16_t kWorldPositionUnit = 0xA2D3;
// A coordinate's minutes.
inline constexpr FailureLocation kWorldMinutes{kWorldPositionUnit, 0x010F};
// A coordinate's degrees.
inline constexpr FailureLocation kWorldDegreesStored{kWorldPositionUnit, 0x0114};
// A coordinate's minutes stored.
inline constexpr FailureLocation kWorldMinutesStored{kWorldPositionUnit, 0x0115};
// A coordinate's position in degrees.
inline constexpr FailureLocation kWorldPositionStored{kWorldPositionUnit, 0x0116};
// Every site, for the check that no two share a location.
inline constexpr FailureLocation kAll[] = {
    kNumberOverflows,    kNumberDoesNotFit,   kLongIntegerOutOfRange,
    kIntegerOutOfRange,  kPrinterByteFails,   kChannelNumberBad,
    kChannelAlreadyOpen, kRecordLengthBad,    kFileModeBad,
    kChannelOutOfMemory, kDeviceNameUnknown,  kPrinterUnavailable,
    kPrinterCloseFails,  kChannelNotOpen,     kKeyboardUnavailable,
    kInputPastEnd,       kScreenUnavailable,  kPatternHasNoField,
    kFieldTooWide,       kNumberInTextField,  kTextInNumberField,
    kDegreesToRadians,   kLatitudeDifference, kMidLatitude,
    kLatitudeSum,        kMidLatitudeCosine,  kLongitudeDifference,
    kLongitudeEastAbout, kLongitudeWestAbout, kCourseDivisor,
    kCourseTangent,      kCourseAngle,        kLatitudeSquared,
    kCosineSquared,      kLongitudeSquared,   kSquaresSum,
    kLegMiles,           kTotalMiles,         kBearingFromOffset,
    kBearingPlusOffset,  kBearingStored,      kLegNumberStored,
    kDegreesStored,      kMinutesStored,      kPositionStored,
    kMagneticScaled,     kMagneticVaried,     kMagneticAddCircle,
    kMagneticLessCircle, kMagneticStored,     kMinutesScaled,
    kMinutesAtSpeed,     kMinutesRounded,     kWorldMinutes,
    kWorldDegreesStored, kWorldMinutesStored, kWorldPositionStored,
};

}  // namespace rp::site
