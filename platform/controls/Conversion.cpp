/*
 * Converts between text and long double with a given decimal separator or the system's. Parsing
 * checks the text itself while copying it into a plain form with '.', which strtold then reads in
 * the C locale. Formatting goes the other way: snprintf writes 15 digits in that same locale, and
 * the digits are then laid out in fixed or exponent notation.
 */
#include "Conversion.h"

#include <QLocale>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace Vorlane {

namespace {

QString SystemDecimalSeparator()
{
    return QLocale::system().decimalPoint();
}

// strtold reads the C locale's '.', whatever locale the program runs in.
locale_t CLocale()
{
    // Made once, on first use, and kept for the life of the program.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

long double StrToFloatDef(const QString& S, long double Default)
{
    return StrToFloatDef(S, Default, SystemDecimalSeparator());
}

// With "," as separator, " -1,50e3 " is copied as "-1.50e3" and gives -1500.
long double StrToFloatDef(const QString& S, long double Default, const QString& DecimalSeparator)
{
    qsizetype i = 0;
    const qsizetype n = S.size();
    while (i < n && IsBlank(S[i]))
        ++i;
    qsizetype end = n;
    while (end > i && IsBlank(S[end - 1]))
        --end;

    // Checked here rather than left to strtold, which also takes hexadecimal, "inf" and "nan".
    std::string text;
    if (i < end && (S[i] == QLatin1Char('+') || S[i] == QLatin1Char('-')))
        text += static_cast<char>(S[i++].unicode());
    int digits = 0;
    while (i < end && S[i] >= QLatin1Char('0') && S[i] <= QLatin1Char('9')) {
        text += static_cast<char>(S[i++].unicode());
        ++digits;
    }
    // The comparison can reach past end into the trimmed blanks, hence the second test. With " "
    // as separator, "5 " matches at 1, but 1 + 1 exceeds end, so the text is read as a plain 5.
    if (!DecimalSeparator.isEmpty() && S.mid(i, DecimalSeparator.size()) == DecimalSeparator
        && i + DecimalSeparator.size() <= end) {
        i += DecimalSeparator.size();
        text += '.';
        while (i < end && S[i] >= QLatin1Char('0') && S[i] <= QLatin1Char('9')) {
            text += static_cast<char>(S[i++].unicode());
            ++digits;
        }
    }
    // Both sides share the count, so "5," and ",5" pass while "," alone does not.
    if (digits == 0)
        return Default;
    if (i < end && (S[i] == QLatin1Char('e') || S[i] == QLatin1Char('E'))) {
        text += 'e';
        ++i;
        if (i < end && (S[i] == QLatin1Char('+') || S[i] == QLatin1Char('-')))
            text += static_cast<char>(S[i++].unicode());
        int expDigits = 0;
        while (i < end && S[i] >= QLatin1Char('0') && S[i] <= QLatin1Char('9')) {
            text += static_cast<char>(S[i++].unicode());
            ++expDigits;
        }
        if (expDigits == 0)
            return Default;
    }
    // Leftover characters, as in "1 2" or "12abc", reject the whole text.
    if (i != end)
        return Default;

    errno = 0;
    char* stop = nullptr;
    const long double value = strtold_l(text.c_str(), &stop, CLocale());
    // Overflow comes back from strtold as infinity and gives Default; a value too small comes back
    // as zero or nearly so and is returned.
    if (stop != text.c_str() + text.size() || std::isinf(value))
        return Default;
    return value;
}

QString FloatToStr(long double Value)
{
    return FloatToStr(Value, SystemDecimalSeparator());
}

QString FloatToStr(long double Value, const QString& DecimalSeparator)
{
    if (std::isnan(Value))
        return QStringLiteral("NAN");
    if (std::isinf(Value))
        return Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (Value == 0)
        return QStringLiteral("0");

    // 15 significant digits, correctly rounded: "d.dddddddddddddde[+-]x".
    char buffer[64];
    // uselocale affects this thread only. Under another locale snprintf could write a separator
    // other than the '.' removed below.
    const locale_t previous = uselocale(CLocale());
    std::snprintf(buffer, sizeof buffer, "%.14Le", Value);
    uselocale(previous);
    const QString formatted = QString::fromLatin1(buffer);
    const bool negative = formatted.startsWith(QLatin1Char('-'));
    const qsizetype ePos = formatted.indexOf(QLatin1Char('e'));
    // -1234.5 is written "-1.23450000000000e+03", which leaves the digits "12345" and the exponent
    // 3.
    QString digits = formatted.mid(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    digits.remove(QLatin1Char('.'));
    const int exponent = formatted.mid(ePos + 1).toInt(); // value = d.ddd x 10^exponent
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);

    QString result = negative ? QStringLiteral("-") : QString();
    // The exponent is taken after rounding, so 999999999999999.9 becomes "1E15".
    if (exponent >= 15 || exponent < -4) {
        result += digits.left(1);
        if (digits.size() > 1)
            result += DecimalSeparator + digits.mid(1);
        result += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        // For 0.00015 the digits are "15" and the exponent -4, so three zeros go between separator
        // and digits.
        result += QLatin1Char('0') + DecimalSeparator + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else {
        const int whole = exponent + 1;
        // 1200 has the digits "12" and whole 4, so two zeros are added; 1234.5 is split after its
        // fourth digit.
        if (digits.size() <= whole) {
            result += digits + QString(whole - digits.size(), QLatin1Char('0'));
        } else {
            result += digits.left(whole) + DecimalSeparator + digits.mid(whole);
        }
    }
    return result;
}

} // namespace Vorlane
