#pragma once

#include <QString>
#include <QJsonValue>
#include <optional>

// Text forms of numbers shared by every screen and record: one way to write a decimal, one rule
// for what a user may type into a decimal or a whole-number field.
namespace numtext {

// The decimal text form: the shortest fixed-point text that reads back as the same value, with
// ".0" after a whole number. 12 → "12.0", 2.5 → "2.5", 1e6 → "1000000.0", 1e-7 → "0.0000001";
// never an exponent. NaN and infinities (which no field accepts) give "0.0".
[[nodiscard]] QString decimal(double value);

// Reads a decimal field as typed. After trimming: an optional sign, digits with at most one
// point as the only separator ("10.5", "10.", ".5", "-3"). No comma, exponent, "nan" or "inf".
// Empty text → std::nullopt with `empty` set; anything else that does not fit → std::nullopt.
struct DecimalInput {
    std::optional<double> value;
    bool empty = false;   // the trimmed text was empty
    [[nodiscard]] bool valid() const { return value.has_value() || empty; }
};
[[nodiscard]] DecimalInput parseDecimal(const QString &typed);

// Reads a whole-number field as typed: after trimming, digits with an optional sign, within the
// 32-bit range. "007" → 7, "+5" → 5; "1.0", "1e3", "99999999999" → not a number.
struct WholeInput {
    std::optional<int> value;
    bool empty = false;
    [[nodiscard]] bool valid() const { return value.has_value() || empty; }
};
[[nodiscard]] WholeInput parseWhole(const QString &typed);

// Lenient reading of a stored decimal: a JSON number or a JSON string alike, by its text form;
// a value that does not read as a number (or null, or absent) gives std::nullopt.
[[nodiscard]] std::optional<double> lenientDecimal(const QJsonValue &value);

} // namespace numtext
