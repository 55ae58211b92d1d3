/*
 * Reads the quantities a user types (byte sizes, bit rates, frame rates, durations and
 * percentages) into exact Int128 or Rational values, or into a message that quotes the text and
 * says what was expected. Every number goes through ReadDecimal: unsigned digits with an optional
 * fraction and no exponent, so each value is an exact fraction. Sizes and rates share
 * ParseQuantity, which splits the number from its unit, reads the number, scales it by the unit's
 * factor and requires a whole count; a QuantityKind gives it the units, the wording and an
 * optional maximum. Durations take seconds, m:ss, h:mm:ss or frames@rate, and the last goes
 * through ParseFrameRate and keeps the rate.
 */
#include "quantityparsing.h"

#include <array>
#include <span>
#include <utility>

namespace quillmere::budget {
namespace {

// At most 18 whole digits and 9 fraction digits make one integer of under 10^27, which stays far
// inside Int128's range of about 1.7e38, so ReadDecimal's accumulation cannot overflow.
constexpr std::size_t kMaxWholeDigits = 18;
constexpr std::size_t kMaxFractionDigits = 9;
// 2^62 bytes, the "4 EiB" that kSizes names in its message.
constexpr Int128 kMaxBytes = Int128{1} << 62;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Splits "1.5MiB" into "1.5" and "MiB".
std::pair<std::string_view, std::string_view> SplitNumberAndUnit(std::string_view text) {
    // Takes the leading run of digits and dots, so a sign or a leading space leaves the number
    // empty ("-5MB" and " 5MB" both fail as not a size), and "1.2.3" is caught later by
    // ReadDecimal.
    std::size_t end = 0;
    while (end < text.size() && (IsDigit(text[end]) || text[end] == '.')) {
        ++end;
    }
    // A unit is set off by spaces only: "10\tMiB" names no unit.
    return {text.substr(0, end), Trimmed(text.substr(end), " ")};
}

struct Unit {
    std::string_view name;
    Int128 factor;
};

// Names are matched exactly and case matters: "kb" or "mib" is an unknown unit.
constexpr std::array<Unit, 7> kSizeUnits{{
    {"B", 1},
    {"kB", 1000},
    {"MB", 1000 * 1000},
    {"GB", 1000 * 1000 * 1000},
    {"KiB", 1024},
    {"MiB", 1024 * 1024},
    {"GiB", 1024 * 1024 * 1024},
}};

constexpr std::string_view kSizeUnitHelp =
    "B, kB, MB or GB (powers of 1000) or KiB, MiB or GiB (powers of 1024), as in 10MiB";

constexpr std::array<Unit, 2> kRateUnits{{{"k", 1000}, {"M", 1000 * 1000}}};

constexpr std::string_view kRateUnitHelp =
    "k (1000 bit/s) or M (1000000 bit/s), as in 128k or 1.5M";

// seconds-field text of m:ss or h:mm:ss: two digits and an optional fraction, below 60.
std::optional<Rational> ReadSixtieth(std::string_view text) {
    // Takes exactly two digits and, optionally, a point and a fraction: "05.5" gives 5.5, while
    // "5", "60" and "7x" are refused. "05." passes this test but ReadDecimal refuses it.
    if (text.size() < 2 || !IsDigit(text[0]) || !IsDigit(text[1]) ||
        (text.size() > 2 && text[2] != '.')) {
        return std::nullopt;
    }
    std::optional<Rational> value = ReadDecimal(text);
    if (!value || *value >= Rational(60)) {
        return std::nullopt;
    }
    return value;
}

// A kind of quantity: its units, how they are named in messages, what a whole
// one is called, and the largest value taken.
struct QuantityKind {
    std::span<const Unit> units;
    std::string_view noun;     // "size"
    std::string_view wholeOf;  // "bytes"
    std::string_view expected; // what a message says is expected, before the units
    std::string_view unitHelp; // the units, for messages
    std::optional<Int128> maximum;
    std::string_view maximumText;
};

// Only sizes have a ceiling. Rates are bounded only by the digit limits of ReadDecimal.
constexpr QuantityKind kSizes{kSizeUnits,    "size",    "bytes", "a number and a unit, ",
                              kSizeUnitHelp, kMaxBytes, "4 EiB"};
constexpr QuantityKind kRates{kRateUnits,    "rate",       "bit/s", "a number and ",
                              kRateUnitHelp, std::nullopt, ""};

// "1e30B": a number in exponent notation, which the readers do not take.
bool StartsWithExponent(std::string_view unitName) {
    // For "1e30B" the split gives the number "1" and the unit "e30B". A unit such as "eB", with no
    // digit or sign after the e, is reported instead as an unknown unit.
    if (unitName.size() < 2 || (unitName[0] != 'e' && unitName[0] != 'E')) {
        return false;
    }
    return IsDigit(unitName[1]) || unitName[1] == '+' || unitName[1] == '-';
}

// A decimal number and one of `kind`'s units, as a whole count of the unit's base.
ParseResult<Int128> ParseQuantity(std::string_view text, const QuantityKind& kind) {
    // The checks run in a fixed order, so each bad input gets the most specific message: no
    // number, then an exponent, then no unit, then a malformed number, then the unit lookup.
    const auto [number, unitName] = SplitNumberAndUnit(text);
    if (number.empty()) {
        return ParseResult<Int128>::Fail(Quoted(text) + " is not a " + std::string(kind.noun) +
                                         ": expected " + std::string(kind.expected) +
                                         std::string(kind.unitHelp));
    }
    if (StartsWithExponent(unitName)) {
        return ParseResult<Int128>::Fail(Quoted(text) + " is not a " + std::string(kind.noun) +
                                         ": write the number out, without an exponent");
    }
    if (unitName.empty()) {
        return ParseResult<Int128>::Fail(Quoted(text) + " has no unit: add " +
                                         std::string(kind.unitHelp));
    }
    const std::optional<Rational> value = ReadDecimal(number);
    if (!value) {
        return ParseResult<Int128>::Fail(Quoted(text) + " is not a " + std::string(kind.noun) +
                                         ": the number is malformed or too long");
    }
    for (const Unit& unit : kind.units) {
        if (unit.name == unitName) {
            // "1.5k" gives 1.5 × 1000 = 1500. "0.1B" gives 1/10 and "1.0000001kB" gives 1000.0001,
            // and both fail the whole-number test.
            const Rational whole = *value * Rational(unit.factor);
            if (!whole.IsWhole()) {
                return ParseResult<Int128>::Fail(Quoted(text) + " is not a whole number of " +
                                                 std::string(kind.wholeOf));
            }
            if (kind.maximum && whole.Numerator() > *kind.maximum) {
                return ParseResult<Int128>::Fail(Quoted(text) + " is too large: at most " +
                                                 std::string(kind.maximumText));
            }
            return ParseResult<Int128>::Ok(whole.Numerator());
        }
    }
    return ParseResult<Int128>::Fail(Quoted(text) + " has an unknown unit " + Quoted(unitName) +
                                     ": expected " + std::string(kind.unitHelp));
}

} // namespace

// An empty or all-blank text gives an empty view.
std::string_view Trimmed(std::string_view text, std::string_view blanks) {
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// "29.97" splits into "29" and "97", giving digits 2997 over scale 100, which is 2997/100. ".5"
// gives 5/10 and "5" gives 5/1. "." and "" are refused because both parts are empty.
std::optional<Rational> ReadDecimal(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || whole.size() > kMaxWholeDigits ||
        fraction.size() > kMaxFractionDigits) {
        return std::nullopt;
    }
    // The whole and fraction digits build one integer, and each fraction digit multiplies the
    // denominator by 10.
    Int128 digits = 0;
    Int128 scale = 1;
    for (const char c : whole) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        digits = digits * 10 + (c - '0');
    }
    for (const char c : fraction) {
        if (!IsDigit(c)) {
            return std::nullopt;
        }
        digits = digits * 10 + (c - '0');
        scale *= 10;
    }
    // This test comes after the digit loops, but it only refuses a point with nothing after it.
    // Every other shape was already settled by the loops.
    if (point != std::string_view::npos && fraction.empty()) {
        return std::nullopt; // "12." is a typo, not a number
    }
    return Rational(digits, scale);
}

ParseResult<Int128> ParseByteSize(std::string_view text) {
    return ParseQuantity(text, kSizes);
}

ParseResult<Int128> ParseBitRate(std::string_view text) {
    return ParseQuantity(text, kRates);
}

ParseResult<Rational> ParseFrameRate(std::string_view text) {
    // With a slash, both sides must be whole numbers: "24000/1001" is read, while "29.97/1" leaves
    // rate empty and gets the general message. The zero-divisor message appears only when both
    // sides are whole.
    const std::size_t slash = text.find('/');
    std::optional<Rational> rate;
    if (slash == std::string_view::npos) {
        rate = ReadDecimal(text);
    } else {
        const std::optional<Rational> num = ReadDecimal(text.substr(0, slash));
        const std::optional<Rational> den = ReadDecimal(text.substr(slash + 1));
        if (num && den && den->IsWhole() && num->IsWhole()) {
            if (den->Numerator() == 0) {
                return ParseResult<Rational>::Fail(Quoted(text) +
                                                   " is not a frame rate: the divisor is 0");
            }
            rate = *num / *den;
        }
    }
    if (!rate) {
        return ParseResult<Rational>::Fail(Quoted(text) +
                                           " is not a frame rate: expected a number of frames per "
                                           "second such as 25, 29.97 or 24000/1001");
    }
    // Refuses "0" and "0/1001". No negative value can reach this point, because ReadDecimal takes
    // no sign.
    if (rate->Numerator() == 0) {
        return ParseResult<Rational>::Fail(Quoted(text) +
                                           " is not a frame rate: it must be above 0");
    }
    return ParseResult<Rational>::Ok(*rate);
}

ParseResult<Duration> ParseDuration(std::string_view text) {
    const std::string expected = Quoted(text) +
                                 " is not a duration: expected seconds (90.5), m:ss (1:30), "
                                 "h:mm:ss (1:02:03.5) or FRAMES@FPS (2700@24000/1001)";
    Duration duration;
    const std::size_t at = text.find('@');
    if (at != std::string_view::npos) {
        const std::string_view framesText = text.substr(0, at);
        const std::optional<Rational> frames = ReadDecimal(framesText);
        if (!frames || !frames->IsWhole()) {
            return ParseResult<Duration>::Fail(Quoted(text) +
                                               " is not a duration: the frame count before \"@\" "
                                               "must be a whole number");
        }
        ParseResult<Rational> rate = ParseFrameRate(text.substr(at + 1));
        if (!rate.value) {
            // The frame-rate error is passed on as it is, so it quotes only the text after "@".
            return ParseResult<Duration>::Fail(rate.error);
        }
        // "2700@24000/1001" gives 2700 × 1001 / 24000 = 112.6125 seconds.
        duration.seconds = *frames / *rate.value;
        duration.framesPerSecond = *rate.value;
    } else {
        const std::size_t first = text.find(':');
        const std::size_t last = text.rfind(':');
        // A single colon, found at the same place from both ends, means m:ss. Different first and
        // last positions mean h:mm:ss, unless a third colon lies between them.
        const std::size_t colons = first == std::string_view::npos ? 0 : (first == last ? 1 : 2);
        // "1:2:3:4" has first at 1 and last at 5, and the search from 2 finds a colon at 3, which
        // is not last, so the text is refused.
        if (colons == 2 && text.find(':', first + 1) != last) {
            return ParseResult<Duration>::Fail(expected);
        }
        const std::string_view lead = text.substr(0, first);
        if (colons == 0) {
            const std::optional<Rational> seconds = ReadDecimal(text);
            if (!seconds) {
                return ParseResult<Duration>::Fail(expected);
            }
            duration.seconds = *seconds;
        } else {
            // The leading field may have any number of digits up to the limit, so "90:00" is read
            // as 90 minutes. An empty lead, as in ":30", is refused.
            const std::optional<Rational> leading = ReadDecimal(lead);
            if (!leading || !leading->IsWhole()) {
                return ParseResult<Duration>::Fail(expected);
            }
            Rational total = *leading;
            if (colons == 2) {
                const std::string_view minutesText = text.substr(first + 1, last - first - 1);
                const std::optional<Rational> minutes = ReadSixtieth(minutesText);
                // ReadSixtieth would accept "02.5", so the whole-number test keeps fractions out
                // of the minutes field.
                if (!minutes || !minutes->IsWhole()) {
                    return ParseResult<Duration>::Fail(
                        Quoted(text) + " is not a duration: minutes after the hours take two "
                                       "digits, 00 to 59");
                }
                // "1:02:03.5" gives 1 × 60 + 2 = 62 minutes, and then 62 × 60 + 3.5 = 3723.5
                // seconds.
                total = total * Rational(60) + *minutes;
            }
            const std::optional<Rational> seconds = ReadSixtieth(text.substr(last + 1));
            if (!seconds) {
                return ParseResult<Duration>::Fail(
                    Quoted(text) + " is not a duration: seconds after \":\" take two digits, 00 "
                                   "to 59, with an optional fraction");
            }
            duration.seconds = total * Rational(60) + *seconds;
        }
    }
    // Zero in any form is refused ("0", "0:00" or "0@25"). The rate was already refused at zero.
    if (duration.seconds.Numerator() == 0) {
        return ParseResult<Duration>::Fail(Quoted(text) + " is not a duration: it must be above 0");
    }
    return ParseResult<Duration>::Ok(duration);
}

ParseResult<Rational> ParsePercent(std::string_view text) {
    std::string_view number = text;
    // Only one trailing "%" is dropped, so "2%%" fails. A lone "%" leaves an empty number, which
    // ReadDecimal refuses.
    if (!number.empty() && number.back() == '%') {
        number.remove_suffix(1);
    }
    const std::optional<Rational> value = ReadDecimal(number);
    if (!value) {
        return ParseResult<Rational>::Fail(Quoted(text) +
                                           " is not a percentage: expected a number such as 2 "
                                           "or 2.5");
    }
    // 0 is accepted and 99.999 is accepted, while 100 and above are refused.
    if (*value >= Rational(100)) {
        return ParseResult<Rational>::Fail(Quoted(text) +
                                           " leaves nothing: the margin must be below 100%");
    }
    return ParseResult<Rational>::Ok(*value);
}

} // namespace quillmere::budget
