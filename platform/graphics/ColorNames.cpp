/*
 * Keeps four fixed tables that pair colour values with names, and turns a colour into text and
 * back through them. One search runs over the tables in a fixed order and serves both directions;
 * the string functions try a name first and fall back to a number. The tables are built on first
 * use and then stay until the program exits, so references and entry pointers into them can be
 * kept.
 */
#include "ColorNames.h"

namespace Vorlane {

const std::vector<TColorName>& StandardColors()
{
    static const std::vector<TColorName> list = {
        {clBlack, "clBlack"},   {clMaroon, "clMaroon"},   {clGreen, "clGreen"}, {clOlive, "clOlive"},
        {clNavy, "clNavy"},     {clPurple, "clPurple"},   {clTeal, "clTeal"},   {clGray, "clGray"},
        {clSilver, "clSilver"}, {clRed, "clRed"},         {clLime, "clLime"},   {clYellow, "clYellow"},
        {clBlue, "clBlue"},     {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"},   {clWhite, "clWhite"},
    };
    return list;
}

const std::vector<TColorName>& ExtendedColors()
{
    static const std::vector<TColorName> list = {
        {clMoneyGreen, "clMoneyGreen"},
        {clSkyBlue, "clSkyBlue"},
        {clCream, "clCream"},
        {clMedGray, "clMedGray"},
    };
    return list;
}

const std::vector<TColorName>& SystemColors()
{
    // Same order as the index table behind ColorToRGB, where index 25 names no colour and so has
    // no entry here. From clHotLight on, a position is therefore one less than the index: position
    // 25 holds index 26.
    static const std::vector<TColorName> list = {
        {clScrollBar, "clScrollBar"},
        {clBackground, "clBackground"},
        {clActiveCaption, "clActiveCaption"},
        {clInactiveCaption, "clInactiveCaption"},
        {clMenu, "clMenu"},
        {clWindow, "clWindow"},
        {clWindowFrame, "clWindowFrame"},
        {clMenuText, "clMenuText"},
        {clWindowText, "clWindowText"},
        {clCaptionText, "clCaptionText"},
        {clActiveBorder, "clActiveBorder"},
        {clInactiveBorder, "clInactiveBorder"},
        {clAppWorkSpace, "clAppWorkSpace"},
        {clHighlight, "clHighlight"},
        {clHighlightText, "clHighlightText"},
        {clBtnFace, "clBtnFace"},
        {clBtnShadow, "clBtnShadow"},
        {clGrayText, "clGrayText"},
        {clBtnText, "clBtnText"},
        {clInactiveCaptionText, "clInactiveCaptionText"},
        {clBtnHighlight, "clBtnHighlight"},
        {cl3DDkShadow, "cl3DDkShadow"},
        {cl3DLight, "cl3DLight"},
        {clInfoText, "clInfoText"},
        {clInfoBk, "clInfoBk"},
        {clHotLight, "clHotLight"},
        {clGradientActiveCaption, "clGradientActiveCaption"},
        {clGradientInactiveCaption, "clGradientInactiveCaption"},
        {clMenuHighlight, "clMenuHighlight"},
        {clMenuBar, "clMenuBar"},
    };
    return list;
}

const std::vector<TColorName>& SpecialColors()
{
    static const std::vector<TColorName> list = {{clNone, "clNone"}, {clDefault, "clDefault"}};
    return list;
}

namespace {

// The first match in list order wins, so if two names shared a value, ColorToIdent would give the
// one listed earlier. Null means no entry matched.
template <typename Match> const TColorName* FindName(Match match)
{
    for (const auto* list : {&StandardColors(), &ExtendedColors(), &SystemColors(), &SpecialColors()})
        for (const TColorName& entry : *list)
            if (match(entry))
                return &entry;
    return nullptr;
}

} // namespace

bool ColorToIdent(TColor color, QString& ident)
{
    const TColorName* entry = FindName([color](const TColorName& e) { return e.Value == color; });
    if (!entry)
        return false;
    ident = QString::fromLatin1(entry->Name);
    return true;
}

bool IdentToColor(const QString& ident, TColor& color)
{
    const TColorName* entry = FindName(
        [&ident](const TColorName& e) { return ident.compare(QLatin1String(e.Name), Qt::CaseInsensitive) == 0; });
    if (!entry)
        return false;
    color = entry->Value;
    return true;
}

QString ColorToString(TColor color)
{
    QString ident;
    if (ColorToIdent(color, ident))
        return ident;
    // The unsigned cast makes a negative colour print its bit pattern instead of a minus sign.
    // Zero padding keeps eight digits: 0x12AB34 becomes "$0012AB34".
    return QStringLiteral("$%1").arg(uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString& text, TColor& color)
{
    const QString t = text.trimmed();
    if (IdentToColor(t, color))
        return true;
    bool ok = false;
    qlonglong value = 0;
    if (t.startsWith(QLatin1Char('$')))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    // Parsed in 64 bits so that both the signed and the unsigned spelling of a 32-bit value fit:
    // -1 and $FFFFFFFF pass and end as the same bits, while 4294967296 is refused. Empty text, or
    // a lone "$", fails through ok.
    if (!ok || value < INT32_MIN || value > UINT32_MAX)
        return false;
    color = TColor(uint32_t(value));
    return true;
}

} // namespace Vorlane
