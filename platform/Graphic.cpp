/*
 * Records a picture's transparency and palette state, and passes changes and loading progress on
 * to the optional handlers.
 */
#include "Graphic.h"

#include <atomic>

TGraphic::~TGraphic() = default;

TGraphic::TGraphic(const TGraphic& other)
    : TObject(other),
      FTransparent(other.FTransparent),
      FPalette(other.FPalette),
      FPaletteModified(other.FPaletteModified)
{
}

void TGraphic::SetTransparent(bool value)
{
    if (FTransparent == value)
        return;
    FTransparent = value;
    Changed();
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(this);
}

void TGraphic::Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& r,
                        const QString& msg)
{
    if (OnProgress)
        OnProgress(this, stage, percentDone, redrawNow, r, msg);
}

void TGraphic::SetPaletteFromLoad(bool indexed)
{
    // Handles only need to be distinct and non-zero; nothing is realised behind them.
    static std::atomic<uintptr_t> nextPalette{1};
    // Post-increment gives the first indexed load 1 and the next 2, and the atomic keeps loads on
    // different threads apart; 0 stands for no palette.
    FPalette = indexed ? nextPalette++ : 0;
    FPaletteModified = indexed;
}
