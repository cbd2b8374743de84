#include "TurnEngine.h"

#include "Canvas.h"
#include "Icon.h"
#include "Metafile.h"
#include "ScopedFlag.h"
#include "SourceCapture.h"
#include "TileCache.h"

#include "AlphaRecovery.h"
#include "Compositing.h"
#include "DeviceGrid.h"
#include "Geometry.h"
#include "Mapping.h"
#include "Rotation.h"
#include "Scaling.h"
#include "TurnedRegion.h"
#include "WorkBudget.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vorlane {

namespace {

// A mapping rebuild whose mapping keeps changing the owner is given up after this many passes;
// the mapped buffer then stays empty.
constexpr int kMaxMappingPasses = 8;

// What the picture as read holds beside the engine's buffers: a raster picture's pixels, 4
// bytes each (a vector picture holds its document, which its reader bounds apart).
int64_t PictureBytes(const TGraphic& graphic, int width, int height)
{
    return dynamic_cast<const TMetafile*>(&graphic) ? 0 : int64_t(width) * height * 4;
}

const PixelBuffer& EmptyBuffer()
{
    static const PixelBuffer empty;
    return empty;
}

// Turns a render hint off for a scope and gives it back after.
class TRenderHintOff
{
public:
    TRenderHintOff(QPainter* painter, QPainter::RenderHint hint)
        : FPainter(painter),
          FHint(hint),
          FWasOn(painter && painter->testRenderHint(hint))
    {
        if (FPainter)
            FPainter->setRenderHint(FHint, false);
    }
    ~TRenderHintOff()
    {
        if (FPainter)
            FPainter->setRenderHint(FHint, FWasOn);
    }
    TRenderHintOff(const TRenderHintOff&) = delete;
    TRenderHintOff& operator=(const TRenderHintOff&) = delete;

private:
    QPainter* FPainter;
    QPainter::RenderHint FHint;
    bool FWasOn;
};

// Fetching an icon's handle is what decodes it; the handle itself is not needed.
void TakeIconHandle(uintptr_t)
{
}

} // namespace

TurnEngine::TurnEngine()
    : FPicture(std::make_unique<TPicture>()),
      FCentres(TurnCentres::HalfSizes),
      FLedger(std::make_shared<TWorkLedger>()),
      FTiles(std::make_unique<TTileCache>())
{
}

TurnEngine::~TurnEngine()
{
    FSourceBuffer.reset();
    FRotatedBuffer.Release();
    FScaledBuffer.Release();
    FMappedBuffer.Release();
    // What the buffers left for reuse goes with them.
    ReleasePooledBlocks();
    FPicture->OnChange = nullptr;
    FPicture->OnProgress = nullptr;
}

// ---- Settings --------------------------------------------------------------------------------

bool TurnEngine::SetRotationAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return false;
    FRotationAngle = degrees;
    const NormalizedAngles angles = NormalizeAngle(degrees);
    FNormalizedAngle = angles.NormalizedAngle;
    FAngleRadians = angles.AngleRadians;
    return true;
}

void TurnEngine::SetBlendColor(TColor value)
{
    FBlendColor = value;
    if (!FBlendPixel.Premultiplied)
        FBlendPixel = BlendPixelOf(static_cast<uint32_t>(ColorToRGB(value)));
}

void TurnEngine::SetPremultipliedRims(bool value)
{
    FBlendPixel
        = value ? PremultipliedTapBlend() : TapBlend(BlendPixelOf(static_cast<uint32_t>(ColorToRGB(FBlendColor))));
}

void TurnEngine::SetMapping(Mapping mapping)
{
    if (!mapping) {
        FMappingSource = nullptr;
        return;
    }
    FMappingSource = [mapping = std::move(mapping)] { return mapping; };
}

void TurnEngine::SetClientSize(int width, int height)
{
    FClientWidth = width;
    FClientHeight = height;
}

// ---- Geometry --------------------------------------------------------------------------------

void TurnEngine::DecodeIcon()
{
    if (auto* icon = dynamic_cast<TIcon*>(FPicture->Graphic()))
        TakeIconHandle(icon->Handle());
}

int TurnEngine::PictureWidth()
{
    DecodeIcon();
    return FPicture->Graphic() ? FPicture->Width() : 0;
}

int TurnEngine::PictureHeight()
{
    DecodeIcon();
    return FPicture->Graphic() ? FPicture->Height() : 0;
}

uint16_t TurnEngine::RotatedWidth()
{
    return Vorlane::RotatedWidth(PictureWidth(), PictureHeight(), FAngleRadians);
}

uint16_t TurnEngine::RotatedHeight()
{
    return Vorlane::RotatedHeight(PictureWidth(), PictureHeight(), FAngleRadians);
}

std::pair<uint16_t, uint16_t> TurnEngine::TurnedBox(int width, int height, double degrees)
{
    const double radians = NormalizeAngle(degrees).AngleRadians;
    return {Vorlane::RotatedWidth(width, height, radians), Vorlane::RotatedHeight(width, height, radians)};
}

uint16_t TurnEngine::DisplayWidth()
{
    return Vorlane::DisplayWidth(RotatedWidth(), RotatedHeight(), FClientWidth, FClientHeight, FStretch, FProportional);
}

uint16_t TurnEngine::DisplayHeight()
{
    return Vorlane::DisplayHeight(RotatedWidth(), RotatedHeight(), FClientWidth, FClientHeight, FStretch,
                                  FProportional);
}

// Every turned box side is the ceiling of a float-held sum no greater than the diagonal, so the
// ceiling of the diagonal held in float bounds them all.
int TurnEngine::HoldingSide()
{
    const int w = PictureWidth();
    const int h = PictureHeight();
    if (w <= 0 || h <= 0 || w > MaxPictureSide || h > MaxPictureSide)
        return 0;
    const float diagonal = static_cast<float>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
    const double side = std::ceil(double(diagonal));
    return side > MaxPictureSide ? 0 : int(side);
}

bool TurnEngine::LayoutSize(bool autoSize, int& width, int& height)
{
    if (autoSize) {
        width = RotatedWidth();
        height = RotatedHeight();
        return width != 0 && height != 0;
    }
    if (const int side = HoldingSide()) {
        width = height = side;
        return true;
    }
    width = PictureWidth();
    height = PictureHeight();
    return width > 0 && height > 0 && width <= MaxPictureSide && height <= MaxPictureSide;
}

bool TurnEngine::ScaledBufferWanted(int rotatedWidth, int rotatedHeight) const
{
    return FStretch || (FProportional && (rotatedWidth > FClientWidth || rotatedHeight > FClientHeight));
}

// ---- The pipeline ----------------------------------------------------------------------------

void TurnEngine::Rebuild()
{
    PassTransparency();
    BuildSourceBuffer();
}

bool TurnEngine::PassTransparency()
{
    TGraphic* graphic = FPicture->Graphic();
    if (!graphic || dynamic_cast<TMetafile*>(graphic) || dynamic_cast<TIcon*>(graphic))
        return false;
    graphic->SetTransparent(FTransparent);
    return true;
}

// Drawing the picture twice and working out its alpha is the dearest step of a rebuild, and most
// rebuilds (a new angle, a switch, a size) cannot change what it gives. So the capture is used
// again when everything it is drawn from is still the same (TCaptureKey):
//  - the graphic's ContentStamp(): every change of what the graphic draws moves it (loading, its
//    canvas, scan lines handed out, the transparent flag and colour, the palette, a new size or
//    pixel format), no other graphic ever has it (a copy assigned into the picture gets its own),
//    and it never holds once pixels are lent out or while the picture changes by itself;
//  - the picture's width and height, read after the icon step, which runs as always;
//  - BlendPixel, the blend colour as it was resolved to RGB (undrawn pixels get it), and whether
//    the rims are premultiplied (then undrawn pixels get 0);
//  - the application-wide state the graphic's drawing reads (ApplicationState(): the font a
//    document's text falls back to).
// The backgrounds are fixed pure red and blue, so nothing else reaches the capture. The steps,
// their order and their guards are unchanged, and the buffers come out the same: the old source
// is let go at the start like the others and kept only through the guards of this very call, so
// no capture outlives its buffer.
void TurnEngine::BuildSourceBuffer()
{
    if (CaptureSource()) {
        BuildRotatedBuffer();
        BuildMappedBuffer();
    }
}

bool TurnEngine::CaptureSource()
{
    ++FRebuildCounters.Source;
    const TWorkScope work(FLedger);
    // A recapture from inside a mapping outdates the running mapping even when it stops before
    // rebuilding the mapped buffer itself (the picture was emptied, say).
    if (FMappingRunning)
        FMappingStale = true;
    std::shared_ptr<const PixelBuffer> previous = std::move(FSourceBuffer);
    FRotatedBuffer.Release();
    FScaledBuffer.Release();
    // The mapping reads the source: a run that stops below leaves nothing of the old picture.
    FMappedBuffer.Release();
    FRotatedStamp = FScaledStamp = FMappedStamp = NextStamp();
    const uint64_t previousStamp = FSourceStamp;
    FSourceStamp = NextStamp();

    TGraphic* graphic = FPicture->Graphic();
    // The turned size decides, not the picture's own.
    if (!graphic || RotatedWidth() == 0 || RotatedHeight() == 0)
        return false;
    const int w = PictureWidth();
    const int h = PictureHeight();
    // A picture with a zero side but a turned box (zero height at 30 degrees) has no pixels.
    if (w <= 0 || h <= 0)
        return false;

    FLedger->SetFixed(PictureBytes(*graphic, w, h));
    const TCaptureKey key{graphic->ContentStamp(), w, h, FBlendPixel, graphic->ApplicationState()};
    if (previous && key == FSourceKey) {
        FSourceBuffer = std::move(previous);
        FSourceStamp = previousStamp;
    } else {
        // Gone before the new capture takes its memory, and so are the blocks kept for reuse,
        // which would rarely fit a capture's buffers and only hold memory while it is drawn.
        previous.reset();
        ReleasePooledBlocks();
        ++FRebuildCounters.Captures;
        PixelBuffer source = CaptureGraphic(*graphic, w, h, FBlendPixel.Pixel);
        // Out of memory, or over the budget with the picture: the source stays empty and the run
        // stops here.
        if (source.IsEmpty())
            return false;
        FSourceBuffer = std::make_shared<const PixelBuffer>(std::move(source));
        FSourceKey = key;
    }
    return true;
}

bool TurnEngine::AdoptSource(std::shared_ptr<const PixelBuffer> source)
{
    TGraphic* graphic = FPicture->Graphic();
    if (!source || source->IsEmpty() || !graphic || source->Width() != PictureWidth()
        || source->Height() != PictureHeight())
        return false;
    ++FRebuildCounters.Source;
    if (FMappingRunning)
        FMappingStale = true;
    FRotatedBuffer.Release();
    FScaledBuffer.Release();
    FMappedBuffer.Release();
    FRotatedStamp = FScaledStamp = FMappedStamp = NextStamp();
    FSourceBuffer = std::move(source);
    FSourceKey = TCaptureKey{graphic->ContentStamp(), PictureWidth(), PictureHeight(), FBlendPixel};
    // The capture is counted where it was made; this engine's picture and buffers count here.
    FLedger->SetFixed(PictureBytes(*graphic, PictureWidth(), PictureHeight()));
    FSourceStamp = NextStamp();
    FSourceStale = false;
    FWholeTurned = FWholeScaled = FWholeMapped = false;
    FTiles->Clear();
    return true;
}

void TurnEngine::BuildRotatedBuffer()
{
    ++FRebuildCounters.Rotated;
    const TWorkScope work(FLedger);
    FRotatedBuffer.Release();
    FScaledBuffer.Release();
    FRotatedStamp = FScaledStamp = NextStamp();

    if (!FSourceBuffer)
        return;
    // At angle 0 the source stands in for the turned picture.
    if (FNormalizedAngle == 0) {
        BuildScaledBuffer();
        return;
    }
    if (!FPicture->Graphic())
        return;
    const uint16_t rw = RotatedWidth();
    const uint16_t rh = RotatedHeight();
    if (rw == 0 || rh == 0)
        return;
    FRotatedBuffer = RotateBuffer(*FSourceBuffer, FAngleRadians, rw, rh, FBlendPixel, FCentres);
    FRotatedStamp = NextStamp();
    // Out of memory: the run stops without a scaled buffer.
    if (FRotatedBuffer.IsEmpty())
        return;
    BuildScaledBuffer();
}

void TurnEngine::BuildScaledBuffer()
{
    ++FRebuildCounters.Scaled;
    const TWorkScope work(FLedger);
    FScaledBuffer.Release();
    FScaledStamp = NextStamp();

    const uint16_t rw = RotatedWidth();
    const uint16_t rh = RotatedHeight();
    if (!ScaledBufferWanted(rw, rh))
        return;
    if (!FPicture->Graphic() || rw == 0 || rh == 0)
        return;

    const PixelBuffer* source = nullptr;
    if (!FRotatedBuffer.IsEmpty())
        source = &FRotatedBuffer;
    else if (FNormalizedAngle == 0 && FSourceBuffer)
        source = FSourceBuffer.get();
    if (!source || source->IsEmpty())
        return;
    // The automatic size step resizes the owner before the rest of its run rebuilds the turned
    // picture; a source from the previous angle or picture is replaced moments later, so scaling
    // it would only give a picture of the wrong size.
    if (source->Width() != rw || source->Height() != rh)
        return;

    FScaledBuffer = ScaleBuffer(*source, DisplayWidth(), DisplayHeight(), FBlendPixel);
    FScaledStamp = NextStamp();
}

void TurnEngine::BuildScaledFromSource()
{
    ++FRebuildCounters.Scaled;
    const TWorkScope work(FLedger);
    FRotatedBuffer.Release();
    FScaledBuffer.Release();
    FRotatedStamp = FScaledStamp = NextStamp();
    const uint16_t rw = RotatedWidth();
    const uint16_t rh = RotatedHeight();
    if (!FSourceBuffer || !FPicture->Graphic() || rw == 0 || rh == 0 || !ScaledBufferWanted(rw, rh))
        return;
    const uint16_t dw = DisplayWidth();
    const uint16_t dh = DisplayHeight();
    if (dw == 0 || dh == 0)
        return;
    // At angle 0 the source stands in for the turned picture, as in the pipeline.
    if (FNormalizedAngle == 0)
        FScaledBuffer = ScaleBuffer(*FSourceBuffer, dw, dh, FBlendPixel);
    else
        FScaledBuffer = TurnAndScaleRegion(*FSourceBuffer, FAngleRadians, rw, rh, FBlendPixel, FCentres, dw, dh,
                                           BufferRect{0, 0, dw, dh});
    FScaledStamp = NextStamp();
}

// The mapping may change the owner while this runs: its settings, size or picture. So
//  - the source is held through a local shared pointer, so a recapture by the mapping cannot
//    free the pixels that are still being read;
//  - the mapping is asked for afresh (a copy) at every pass, so replacing it inside is harmless;
//  - a rebuild asked for while a mapping runs (of the mapping, or a recapture) does not recurse:
//    it only marks the running pass stale. That pass then throws its result away and maps again
//    with the settings as they are now, at most kMaxMappingPasses times; a mapping that never
//    lets it settle leaves the mapped buffer empty.
void TurnEngine::BuildMappedBuffer()
{
    ++FRebuildCounters.Mapped;
    const TWorkScope work(FLedger);
    FMappedBuffer.Release();
    FMappedStamp = NextStamp();
    if (FMappingRunning) {
        FMappingStale = true;
        return;
    }
    TScopedFlag running(FMappingRunning);

    for (int pass = 0; pass < kMaxMappingPasses; ++pass) {
        FMappingStale = false;
        const Mapping mapping = FMappingSource ? FMappingSource() : Mapping();
        if (!FSourceBuffer || !FCustomMapping || !mapping || !FPicture->Graphic())
            return;
        const int w = PictureWidth();
        const int h = PictureHeight();
        if (w <= 0 || h <= 0)
            return;
        const std::shared_ptr<const PixelBuffer> source = FSourceBuffer;
        // A source captured from an earlier picture (the automatic size step resizes before the
        // recapture) is about to be replaced; map only the one that matches.
        if (source->Width() != w || source->Height() != h)
            return;
        const int cw = FClientWidth;
        const int ch = FClientHeight;
        if (cw <= 0 || ch <= 0 || cw > MaxPictureSide || ch > MaxPictureSide)
            return;

        PixelBuffer mapped
            = MapBuffer(*source, static_cast<uint16_t>(cw), static_cast<uint16_t>(ch), FBlendPixel, mapping);
        if (!FMappingStale) {
            FMappedBuffer = std::move(mapped);
            FMappedStamp = NextStamp();
            return;
        }
    }
}

// ---- What is shown ---------------------------------------------------------------------------

const PixelBuffer& TurnEngine::SourceBuffer() const
{
    return FSourceBuffer ? *FSourceBuffer : EmptyBuffer();
}

const PixelBuffer& TurnEngine::TurnedBuffer() const
{
    return FRotatedBuffer.IsEmpty() && FNormalizedAngle == 0 ? SourceBuffer() : FRotatedBuffer;
}

TShownBuffer TurnEngine::ShownBuffer()
{
    TShownBuffer shown;
    if (!FPicture->Graphic())
        return shown;
    int w = RotatedWidth();
    int h = RotatedHeight();
    if (w == 0 || h == 0)
        return shown;
    if (FCustomMapping) {
        // The mapped buffer covers the client area one to one.
        shown.Kind = TShownBuffer::Mapped;
        shown.Buffer = &FMappedBuffer;
        shown.Stamp = FMappedStamp;
        return shown;
    }
    if (ScaledBufferWanted(w, h)) {
        shown.Kind = TShownBuffer::Scaled;
        shown.Buffer = &FScaledBuffer;
        shown.Stamp = FScaledStamp;
        w = DisplayWidth();
        h = DisplayHeight();
    } else if (FNormalizedAngle == 0) {
        shown.Kind = TShownBuffer::Source;
        shown.Buffer = &SourceBuffer();
        shown.Stamp = FSourceStamp;
    } else {
        shown.Kind = TShownBuffer::Rotated;
        shown.Buffer = &FRotatedBuffer;
        shown.Stamp = FRotatedStamp;
    }
    if (FCenter) {
        shown.X = (FClientWidth - w) / 2;
        shown.Y = (FClientHeight - h) / 2;
    }
    return shown;
}

void TurnEngine::PaintShown(TCanvas& canvas, const TShownBuffer& shown)
{
    if (shown.Kind == TShownBuffer::Source) {
        const double ratio = canvas.DeviceRatio();
        if (ratio == std::floor(ratio)) {
            // Enlarged by a whole ratio, a raster picture keeps its pixels sharp, as it does
            // when turned; at a ratio of 1 nothing is scaled and the hint is moot.
            TRenderHintOff sharp(canvas.Painter(), QPainter::SmoothPixmapTransform);
            canvas.Draw(shown.X, shown.Y, FPicture->Graphic());
            return;
        }
        // At a fractional ratio the platform would share device pixels out among picture pixels
        // by a rule of its own; the captured picture is placed as a turned one is, so a turn
        // away from 0 moves no pixel.
    }
    if (!shown.Buffer || shown.Buffer->IsEmpty())
        return;

    // What lies beneath, at the device's resolution; the buffer composed over it by the one
    // placement rule, then drawn back opaquely onto the very pixels it came from.
    TDevicePixels beneath = canvas.ReadDevicePixels(QRect(0, 0, FClientWidth, FClientHeight));
    if (beneath.Pixels.isNull())
        return;
    const Surface surface{beneath.Pixels.bits(), beneath.Pixels.bytesPerLine(), beneath.Pixels.width(),
                          beneath.Pixels.height(), 4};
    const DeviceGrid grid{beneath.Ratio, beneath.Origin.x(), beneath.Origin.y(), FClientWidth, FClientHeight};
    ComposeOnDevice(*shown.Buffer, shown.X, shown.Y, surface, grid);
    canvas.DrawDevicePixels(beneath);
}

// ---- Demand-driven use ----------------------------------------------------------------------

void TurnEngine::MarkStale(TStaleness what)
{
    // The scaled tiles stay: they are kept for one displayed size and place (TTiledBuffer), and
    // their pixels change only with the turn.
    FWholeScaled = false;
    FWholeMapped = false;
    FScaledBuffer.Release();
    FMappedBuffer.Release();
    FScaledStamp = FMappedStamp = NextStamp();
    if (what == ShownOnly)
        return;
    FWholeTurned = false;
    FTiles->Clear();
    FRotatedBuffer.Release();
    FRotatedStamp = NextStamp();
    if (what == WholePicture)
        FSourceStale = true;
}

void TurnEngine::DemandSource()
{
    if (!FSourceStale)
        return;
    FSourceStale = false;
    FWholeTurned = FWholeScaled = FWholeMapped = false;
    FTiles->Clear();
    PassTransparency();
    CaptureSource();
}

const PixelBuffer& TurnEngine::DemandedTurnedBuffer()
{
    DemandSource();
    if (!FWholeTurned) {
        FWholeTurned = true;
        FWholeScaled = true;
        // Paints take the whole buffers from now on.
        FTiles->Clear();
        BuildRotatedBuffer();
    }
    return TurnedBuffer();
}

void TurnEngine::PaintDemanded(TCanvas& canvas)
{
    DemandSource();
    const TShownBuffer shown = ShownBuffer();
    switch (shown.Kind) {
    case TShownBuffer::Nothing: return;
    case TShownBuffer::Source: break;
    case TShownBuffer::Mapped:
        if (!FWholeMapped) {
            FWholeMapped = true;
            BuildMappedBuffer();
        }
        break;
    case TShownBuffer::Rotated:
        if (!FWholeTurned) {
            PaintPart(canvas, shown, RotatedWidth(), RotatedHeight(), false);
            return;
        }
        break;
    case TShownBuffer::Scaled:
        if (!FWholeScaled || !FWholeTurned) {
            PaintPart(canvas, shown, DisplayWidth(), DisplayHeight(), true);
            return;
        }
        break;
    }
    PaintShown(canvas, ShownBuffer());
}

// The part of the shown buffer (width x height, its top-left at shown.X, shown.Y in the client
// area) that the canvas's clip shows, taken from the tiles (the missing ones worked out first),
// then composed over what lies beneath as the whole buffer would be.
void TurnEngine::PaintPart(TCanvas& canvas, const TShownBuffer& shown, int width, int height, bool scaled)
{
    if (!FSourceBuffer || width <= 0 || height <= 0)
        return;
    const TRect clip = canvas.ClipRect();
    const BufferRect bounds
        = Intersection(BufferRect{0, 0, FClientWidth, FClientHeight}, BufferRect{shown.X, shown.Y, width, height});
    const BufferRect area = Intersection(bounds, BufferRect{clip.Left, clip.Top, clip.Width(), clip.Height()});
    if (area.Width <= 0 || area.Height <= 0)
        return;
    const uint16_t rw = RotatedWidth();
    const uint16_t rh = RotatedHeight();
    const TTiledBuffer tiled{scaled ? TTiledBuffer::Scaled : TTiledBuffer::Turned, shown.X, shown.Y, width, height};
    TTileWork work;
    const std::shared_ptr<const PixelBuffer> pixels = FTiles->Pixels(
        tiled, bounds, area,
        [&](const BufferRect& rect) {
            return scaled ? TurnAndScaleRegion(*FSourceBuffer, FAngleRadians, rw, rh, FBlendPixel, FCentres,
                                               uint16_t(width), uint16_t(height), rect)
                          : RotateRegion(*FSourceBuffer, FAngleRadians, rw, rh, FBlendPixel, FCentres, rect);
        },
        work);
    FRebuildCounters.Tiles += work.Tiles;
    FRebuildCounters.TilePixels += work.Pixels;
    // Out of memory: nothing of the picture is drawn.
    if (!pixels)
        return;
    TShownBuffer piece = shown;
    piece.Buffer = pixels.get();
    piece.X = area.X;
    piece.Y = area.Y;
    PaintShown(canvas, piece);
}

} // namespace Vorlane
