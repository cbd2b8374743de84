#pragma once

#include <QString>

namespace Vorlane {

// Numbers as text, with the system locale's decimal separator unless one is given.
//
// StrToFloatDef reads an optional sign, digits with at most one decimal separator (digits on at
// least one side of it) and an optional exponent (E or e, optional sign, digits), with blanks
// allowed around; no thousands separators, no "INF" or "NAN". The value is the nearest extended
// precision number. Anything else, or a value too large for extended precision, gives Default.
long double StrToFloatDef(const QString& S, long double Default);
long double StrToFloatDef(const QString& S, long double Default, const QString& DecimalSeparator);

// General format with 15 significant digits, rounded to nearest (ties to even), trailing zeros
// dropped: fixed notation from 0.0001 up to 15 integer digits ("365", "0.5", "-0.0001"),
// exponent notation otherwise ("1E20", "1.5E-5", "1.23456789012346E15"). "0" for both zeros;
// "NAN", "INF", "-INF" for the values that are not finite.
QString FloatToStr(long double Value);
QString FloatToStr(long double Value, const QString& DecimalSeparator);

} // namespace Vorlane
