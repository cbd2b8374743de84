#include "Graphic.h"

#include <atomic>

namespace Vorlane {

TGraphic::~TGraphic()
{
    *FAlive = false;
}

TGraphic::TGraphic(const TGraphic& other)
    : TObject(other),
      FTransparent(other.FTransparent),
      FPalette(other.FPalette),
      FPaletteModified(other.FPaletteModified)
{
}

uint64_t TGraphic::NewContentStamp()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

void TGraphic::MoveContentStamp()
{
    FContentStamp = NewContentStamp();
}

uint64_t TGraphic::ContentStamp() const
{
    if (FPixelsLent || ChangesByItself())
        return NewContentStamp();
    return FContentStamp;
}

void TGraphic::SetPaletteModified(bool value)
{
    FPaletteModified = value;
    if (value)
        MoveContentStamp();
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
    // Pixels lent out stay out: a pointer kept past this call may write them again.
    MoveContentStamp();
    if (OnChange)
        OnChange(this);
}

bool TGraphic::Progress(TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& r, const QString& msg)
{
    if (!OnProgress)
        return true;
    // Called from a copy and the flag held here: the handler may destroy this graphic, and this
    // very member with it.
    const std::shared_ptr<const bool> alive = FAlive;
    const TProgressEvent handler = OnProgress;
    handler(this, stage, percentDone, redrawNow, r, msg);
    return *alive;
}

void TGraphic::SetPaletteFromLoad(bool indexed)
{
    // Handles only need to be distinct and non-zero; nothing is realised behind them.
    static std::atomic<uintptr_t> nextPalette{1};
    FPalette = indexed ? nextPalette++ : 0;
    FPaletteModified = indexed;
    MoveContentStamp();
}

} // namespace Vorlane
