#pragma once

// The colours' names, as a colour list and a form description spell them ("clRed", "$00BBGGRR").
// The toolkit's own: not installed, since nothing documented needs them.

#include "Color.h"

#include <QString>

#include <vector>

namespace Vorlane {

struct TColorName {
    TColor Value;
    const char* Name;
};

// The named colours, in the order a colour list shows them.
const std::vector<TColorName>& StandardColors(); // the sixteen basic colours
const std::vector<TColorName>& ExtendedColors(); // clMoneyGreen, clSkyBlue, clCream, clMedGray
const std::vector<TColorName>& SystemColors();   // the system colours, by index
// clNone and clDefault (a colour list may offer them)
const std::vector<TColorName>& SpecialColors();

// Name of a named colour ("clRed"); false and ident untouched otherwise.
bool ColorToIdent(TColor color, QString& ident);
// The colour a name stands for (case-insensitive); false and color untouched otherwise.
bool IdentToColor(const QString& ident, TColor& color);
// A name where there is one, otherwise "$00BBGGRR"; StringToColor reads either, and decimals.
QString ColorToString(TColor color);
bool StringToColor(const QString& text, TColor& color);

} // namespace Vorlane
