#include "PelkVorlane2.h"

#include "Application.h"
#include "Bitmap.h"
#include "Canvas.h"
#include "Color.h"
#include "Form.h"
#include "Icon.h"
#include "Metafile.h"

#include "AlphaRecovery.h"
#include "Compositing.h"
#include "DeviceGrid.h"
#include "Geometry.h"
#include "Mapping.h"
#include "PixelWord.h"
#include "Rotation.h"
#include "Scaling.h"

#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace Vorlane {

namespace {

// The maker's address; the project has no home of its own yet.
const char* const kHomepage = "https://vorlane.example.org/";

// A mapping rebuild whose handler keeps changing the control is given up after this many
// passes; the mapped buffer then stays empty.
constexpr int kMaxMappingPasses = 8;

// Gives a flag back its value from before, on every way out of a scope.
class TFlagRestorer
{
public:
    explicit TFlagRestorer(bool& flag) : FFlag(flag), FSaved(flag) {}
    ~TFlagRestorer() { FFlag = FSaved; }
    TFlagRestorer(const TFlagRestorer&) = delete;
    TFlagRestorer& operator=(const TFlagRestorer&) = delete;

private:
    bool& FFlag;
    bool FSaved;
};

// The graphic drawn at its natural size over a solid colour, as 24-bit blue, green, red.
// It is drawn while the bitmap has the display's format and converted afterwards.
void Capture(TBitmap& bitmap, TColor background, int width, int height, TGraphic* graphic)
{
    bitmap.Canvas()->Pen()->SetColor(background);
    bitmap.Canvas()->Brush()->SetColor(background);
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    bitmap.Canvas()->FillRect(bitmap.Canvas()->ClipRect());
    bitmap.Canvas()->Draw(0, 0, graphic);
    bitmap.SetPixelFormat(TBitmap::pf24bit);
}

// Turns a render hint off for a scope and gives it back after.
class TRenderHintOff
{
public:
    TRenderHintOff(QPainter* painter, QPainter::RenderHint hint)
        : FPainter(painter), FHint(hint), FWasOn(painter && painter->testRenderHint(hint))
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

const Vorlane::PixelBuffer& EmptyBuffer()
{
    static const Vorlane::PixelBuffer empty;
    return empty;
}

} // namespace

TVorlane::TVorlane(QWidget* parent)
    : TGraphicControl(parent)
{
    SetControlStyle(ControlStyle() | csReplicatable);
    FPicture = std::make_unique<TPicture>();
    FPicture->OnChange = [this](TObject* sender) { PictureContainerChanged(sender); };
    // Virtual, so a descendant that overrides PictureProgress receives the reports.
    FPicture->OnProgress = [this](TObject* sender, TProgressStage stage, uint8_t percentDone, bool redrawNow,
                                  const TRect& r, const QString& msg) {
        PictureProgress(sender, stage, percentDone, redrawNow, r, msg);
    };
    // Through the base's writes, so Resize runs; with no picture it builds nothing.
    SetHeight(105);
    SetWidth(105);
    FRotationAngle = 0;
    FNormalizedAngle = 0;
    FAngleRadians = 0;
    FCustomMapping = false;
    OnProgress = nullptr;
    OnCustomMapping = nullptr;
    // FBlendColor starts at 0, so this write takes effect and works out BlendPixel.
    SetBlendColor(clBtnFace);
    FSourceBuffer.reset();
    FRotatedBuffer.Release();
    FScaledBuffer.Release();
    FMappedBuffer.Release();
}

TVorlane::~TVorlane()
{
    FSourceBuffer.reset();
    FRotatedBuffer.Release();
    FScaledBuffer.Release();
    FMappedBuffer.Release();
    // What the buffers left for reuse goes with them.
    Vorlane::ReleasePooledBlocks();
    // The container goes without a change report reaching a half-destroyed control.
    FPicture->OnChange = nullptr;
    FPicture->OnProgress = nullptr;
    FPicture.reset();
}

// ---- Properties ------------------------------------------------------------------------------

void TVorlane::SetBlendColor(TColor value)
{
    if (FBlendColor == value)
        return;
    FBlendColor = value;
    FBlendPixel = Vorlane::BlendPixelOf(static_cast<uint32_t>(ColorToRGB(FBlendColor)));
    ApplyChange(this);
    Q_EMIT BlendColorChanged(value);
}

void TVorlane::SetCenter(bool value)
{
    if (FCenter == value)
        return;
    FCenter = value;
    ApplyChange(this);
    Q_EMIT CenterChanged(value);
}

void TVorlane::SetCustomMapping(bool value)
{
    if (FCustomMapping == value)
        return;
    FCustomMapping = value;
    ApplyChange(this);
    Q_EMIT CustomMappingChanged(value);
}

QString TVorlane::Homepage() const
{
    return QString::fromLatin1(kHomepage);
}

void TVorlane::SetHomepage(const QString&)
{
    // Read-only in effect: the address is fixed, and a form description never stores it.
}

void TVorlane::SetPicture(const TPicture* value)
{
    // No equality test: every write rebuilds. The container's change report runs the
    // pipeline, then the capture runs once more.
    {
        TFlagRestorer changing(FChangingPicture);
        FChangingPicture = true;
        FPicture->Assign(value);
    }
    // The picture no longer comes from the path a form description gave.
    FPictureSource.clear();
    FPictureSourceUnread = false;
    BuildSourceBuffer();
    Q_EMIT PictureChanged();
}

void TVorlane::LoadPictureSource(const QString& path)
{
    {
        TFlagRestorer changing(FChangingPicture);
        FChangingPicture = true;
        if (path.isEmpty())
            FPicture->Assign(nullptr);
        else
            FPicture->LoadFromFile(path);
    }
    FPictureSource = path;
    FPictureSourceUnread = false;
    BuildSourceBuffer();
    Q_EMIT PictureChanged();
}

void TVorlane::SetPictureSource(const QString& path)
{
    if (ComponentState().testFlag(csDesigning))
        WritePictureSource(path);
    else
        LoadPictureSource(path);
}

void TVorlane::WritePictureSource(const QString& path)
{
    QString message;
    try {
        LoadPictureSource(path);
        return;
    } catch (...) {
        message = ExceptionMessage(std::current_exception());
    }
    // Qt's property system and uic's setupUi must not see an exception: keep the path, so a
    // form is saved as written, show no picture, and say why.
    ReportingFailures(this, [this] { LoadPictureSource(QString()); });
    FPictureSource = path;
    FPictureSourceUnread = true;
    qWarning("%s: cannot show the picture \"%s\": %s", qPrintable(objectName()), qPrintable(path),
             qPrintable(message));
    Q_EMIT PictureLoadFailed(path, message);
}

void TVorlane::PictureContainerChanged(TObject* sender)
{
    ApplyChange(sender);
    if (!FChangingPicture)
        Q_EMIT PictureChanged();
}

void TVorlane::showEvent(QShowEvent* event)
{
    TGraphicControl::showEvent(event);
    if (FPictureSourceUnread && ComponentState().testFlag(csDesigning))
        SetPictureSource(FPictureSource);
}

void TVorlane::SetProportional(bool value)
{
    if (FProportional == value)
        return;
    FProportional = value;
    ApplyChange(this);
    Q_EMIT ProportionalChanged(value);
}

void TVorlane::SetRotationAngle(double value)
{
    if (!std::isfinite(value))
        return;
    // The written values are compared, not the normalised ones: 360 over 0 still rebuilds.
    if (FRotationAngle == value)
        return;
    FRotationAngle = value;
    const Vorlane::NormalizedAngles angles = Vorlane::NormalizeAngle(value);
    FNormalizedAngle = angles.NormalizedAngle;
    FAngleRadians = angles.AngleRadians;
    ApplyChange(this);
    Q_EMIT RotationAngleChanged(value);
}

void TVorlane::SetIncrementalDisplay(bool value)
{
    // A plain store: it only decides how later progress reports are shown.
    if (FIncrementalDisplay == value)
        return;
    FIncrementalDisplay = value;
    Q_EMIT IncrementalDisplayChanged(value);
}

void TVorlane::SetStretch(bool value)
{
    if (FStretch == value)
        return;
    FStretch = value;
    ApplyChange(this);
    Q_EMIT StretchChanged(value);
}

void TVorlane::SetTransparent(bool value)
{
    if (FTransparent == value)
        return;
    FTransparent = value;
    ApplyChange(this);
    Q_EMIT TransparentChanged(value);
}

// ---- Writes from Qt's property system -------------------------------------------------------

void TVorlane::WriteBlendColor(int value)
{
    ReportingFailures(this, [&] { SetBlendColor(value); });
}

void TVorlane::WriteCenter(bool value)
{
    ReportingFailures(this, [&] { SetCenter(value); });
}

void TVorlane::WriteCustomMapping(bool value)
{
    ReportingFailures(this, [&] { SetCustomMapping(value); });
}

void TVorlane::WriteIncrementalDisplay(bool value)
{
    ReportingFailures(this, [&] { SetIncrementalDisplay(value); });
}

void TVorlane::WriteProportional(bool value)
{
    ReportingFailures(this, [&] { SetProportional(value); });
}

void TVorlane::WriteRotationAngle(double value)
{
    ReportingFailures(this, [&] { SetRotationAngle(value); });
}

void TVorlane::WriteStretch(bool value)
{
    ReportingFailures(this, [&] { SetStretch(value); });
}

void TVorlane::WriteTransparent(bool value)
{
    ReportingFailures(this, [&] { SetTransparent(value); });
}

// ---- Geometry --------------------------------------------------------------------------------

void TVorlane::TakeIconHandle(uintptr_t)
{
    // Fetching the handle is what decodes the icon; the handle itself is not needed.
}

void TVorlane::DecodeIcon()
{
    if (auto* icon = dynamic_cast<TIcon*>(FPicture->Graphic()))
        TakeIconHandle(icon->Handle());
}

int TVorlane::PictureWidth() const
{
    return FPicture->Graphic() ? FPicture->Width() : 0;
}

int TVorlane::PictureHeight() const
{
    return FPicture->Graphic() ? FPicture->Height() : 0;
}

uint16_t TVorlane::RotatedWidth()
{
    DecodeIcon();
    return Vorlane::RotatedWidth(PictureWidth(), PictureHeight(), FAngleRadians);
}

uint16_t TVorlane::RotatedHeight()
{
    DecodeIcon();
    return Vorlane::RotatedHeight(PictureWidth(), PictureHeight(), FAngleRadians);
}

uint16_t TVorlane::DisplayWidth()
{
    return Vorlane::DisplayWidth(RotatedWidth(), RotatedHeight(), ClientWidth(), ClientHeight(), FStretch,
                                 FProportional);
}

uint16_t TVorlane::DisplayHeight()
{
    return Vorlane::DisplayHeight(RotatedWidth(), RotatedHeight(), ClientWidth(), ClientHeight(), FStretch,
                                  FProportional);
}

const Vorlane::PixelBuffer& TVorlane::SourceBuffer() const
{
    return FSourceBuffer ? *FSourceBuffer : EmptyBuffer();
}

QSize TVorlane::sizeHint() const
{
    // The sizes need the icon step, which changes nothing a caller can see.
    auto* self = const_cast<TVorlane*>(this);
    if (AutoSize()) {
        const int w = self->RotatedWidth();
        const int h = self->RotatedHeight();
        if (w == 0 || h == 0)
            return TGraphicControl::sizeHint();
        return QSize(w, h);
    }
    // Without AutoSize the hint must not follow the turn, or a layout would move with every
    // angle: the square that holds the turned picture at any angle. Every turned box side is the
    // ceiling of a float-held sum no greater than the diagonal, so the ceiling of the diagonal
    // held in float bounds them all.
    self->DecodeIcon();
    const int w = PictureWidth();
    const int h = PictureHeight();
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535)
        return TGraphicControl::sizeHint();
    const float diagonal = static_cast<float>(std::sqrt(static_cast<double>(w) * w + static_cast<double>(h) * h));
    const double side = std::ceil(double(diagonal));
    if (side > 65535)
        return QSize(w, h);
    return QSize(int(side), int(side));
}

// ---- The pipeline ----------------------------------------------------------------------------

void TVorlane::ApplyChange(TObject*)
{
    // With CustomMapping on the control keeps its size: the mapping fills whatever it has.
    if (AutoSize() && !FCustomMapping) {
        const uint16_t rw = RotatedWidth();
        const uint16_t rh = RotatedHeight();
        if (rw != 0 && rh != 0)
            SetBounds(Left(), Top(), rw, rh);
    }
    if (TGraphic* graphic = FPicture->Graphic()) {
        // Icons and vector pictures carry their own transparency.
        if (!dynamic_cast<TMetafile*>(graphic) && !dynamic_cast<TIcon*>(graphic)) {
            TFlagRestorer changing(FChangingPicture);
            FChangingPicture = true;
            graphic->SetTransparent(FTransparent);
        }
        if (NotifyPaletteChange() && FPainting)
            Update();
    }
    BuildSourceBuffer();
    updateGeometry();
    if (!FPainting) {
        ++FRebuildCounters.Invalidated;
        Invalidate();
    }
}

bool TVorlane::NotifyPaletteChange()
{
    TGraphic* graphic = FPicture->Graphic();
    if (!Visible() || ComponentState().testFlag(csLoading) || !graphic || !graphic->PaletteModified())
        return false;
    if (graphic->Palette() == 0) {
        graphic->SetPaletteModified(false);
        return false;
    }
    TForm* form = GetParentForm(this);
    if (form && form->Active() && form->HandleAllocated()) {
        // Inside a paint the form is asked at once; otherwise the query waits for the loop.
        if (FPainting)
            form->Perform(WM_QUERYNEWPALETTE, 0, 0);
        else
            form->PostMessage(WM_QUERYNEWPALETTE, 0, 0);
        graphic->SetPaletteModified(false);
        return true;
    }
    return false;
}

uintptr_t TVorlane::GetPalette() const
{
    const TGraphic* graphic = FPicture->Graphic();
    return graphic ? graphic->Palette() : 0;
}

void TVorlane::PictureProgress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                               const TRect& R, const QString& Msg)
{
    if (FIncrementalDisplay && RedrawNow) {
        if (NotifyPaletteChange())
            Update();
        else if (Canvas() && Canvas()->Painter())
            Paint();
        else
            // A widget can only draw inside a paint; repaint() runs one now.
            Update();
    }
    if (OnProgress)
        OnProgress(Sender, Stage, PercentDone, RedrawNow, R, Msg);
}

void TVorlane::Loaded()
{
    TGraphicControl::Loaded();
    ApplyChange(this);
}

bool TVorlane::CanAutoSize(int& NewWidth, int& NewHeight)
{
    const uint16_t rw = RotatedWidth();
    const uint16_t rh = RotatedHeight();
    if (ComponentState().testFlag(csDesigning) && (rw == 0 || rh == 0))
        return true;
    const TAlign align = Align();
    if (align == alNone || align == alLeft || align == alRight)
        NewWidth = rw;
    if (align == alNone || align == alTop || align == alBottom)
        NewHeight = rh;
    return true;
}

void TVorlane::Resize()
{
    // The source and rotated buffers depend on the picture and the angle only.
    BuildScaledBuffer();
    BuildMappedBuffer();
    TGraphicControl::Resize();
}

// ---- The rebuilds ----------------------------------------------------------------------------

// Drawing the picture twice and working out its alpha is the dearest step of a rebuild, and most
// rebuilds (a new angle, a switch, a size) cannot change what it gives. So the capture is used
// again when everything it is drawn from is still the same (TCaptureKey):
//  - the graphic's ContentStamp(): every change of what the graphic draws moves it (loading, its
//    canvas, scan lines handed out, the transparent flag and colour, the palette, a new size or
//    pixel format), no other graphic ever has it (a copy assigned into the picture gets its own),
//    and it never holds while pixels are lent out or the picture changes by itself;
//  - the picture's width and height, read after the icon step, which runs as always;
//  - BlendPixel, the blend colour as it was resolved to RGB (undrawn pixels get it).
// The backgrounds are fixed pure red and blue, so nothing else reaches the capture. The steps,
// their order and their guards are unchanged, and the buffers come out the same: the old source
// is let go at the start like the others and kept only through the guards of this very call, so
// no capture outlives its buffer.
void TVorlane::BuildSourceBuffer()
{
    ++FRebuildCounters.Source;
    // A recapture from inside a mapping handler outdates the running mapping even when it
    // stops before rebuilding the mapped buffer itself (the picture was emptied, say).
    if (FMappingRunning)
        FMappingStale = true;
    std::shared_ptr<const Vorlane::PixelBuffer> previous = std::move(FSourceBuffer);
    FRotatedBuffer.Release();
    FScaledBuffer.Release();
    // The mapping reads the source: a run that stops below leaves nothing of the old picture.
    FMappedBuffer.Release();

    TGraphic* graphic = FPicture->Graphic();
    // The turned size decides, not the picture's own.
    if (!graphic || RotatedWidth() == 0 || RotatedHeight() == 0)
        return;
    DecodeIcon();
    const int w = PictureWidth();
    const int h = PictureHeight();
    // A picture with a zero side but a turned box (zero height at 30 degrees) has no pixels.
    if (w <= 0 || h <= 0)
        return;

    const TCaptureKey key{graphic->ContentStamp(), w, h, FBlendPixel};
    if (previous && key == FSourceKey) {
        FSourceBuffer = std::move(previous);
    } else {
        // Gone before the new capture takes its memory, and so are the blocks kept for reuse:
        // the captures are the platform's images, which those blocks cannot serve.
        previous.reset();
        Vorlane::ReleasePooledBlocks();
        ++FRebuildCounters.Captures;
        TBitmap red;
        Capture(red, clRed, w, h, graphic);
        TBitmap blue;
        Capture(blue, clBlue, w, h, graphic);
        Vorlane::PixelBuffer source = Vorlane::UnmixCaptures(red.ScanLine(0), red.ScanLineStride(), blue.ScanLine(0),
                                                             blue.ScanLineStride(), w, h, FBlendPixel);
        // Out of memory: the source stays empty and the run stops here.
        if (source.IsEmpty())
            return;
        FSourceBuffer = std::make_shared<const Vorlane::PixelBuffer>(std::move(source));
        FSourceKey = key;
    }

    BuildRotatedBuffer();
    BuildMappedBuffer();
}

void TVorlane::BuildRotatedBuffer()
{
    ++FRebuildCounters.Rotated;
    FRotatedBuffer.Release();
    FScaledBuffer.Release();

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
    FRotatedBuffer = Vorlane::RotateBuffer(*FSourceBuffer, FAngleRadians, rw, rh, FBlendPixel);
    // Out of memory: the run stops without a scaled buffer.
    if (FRotatedBuffer.IsEmpty())
        return;
    BuildScaledBuffer();
}

void TVorlane::BuildScaledBuffer()
{
    ++FRebuildCounters.Scaled;
    FScaledBuffer.Release();

    const uint16_t rw = RotatedWidth();
    const uint16_t rh = RotatedHeight();
    const bool wanted = FStretch || (FProportional && (rw > ClientWidth() || rh > ClientHeight()));
    if (!wanted)
        return;
    if (!FPicture->Graphic() || rw == 0 || rh == 0)
        return;

    const Vorlane::PixelBuffer* source = nullptr;
    if (!FRotatedBuffer.IsEmpty())
        source = &FRotatedBuffer;
    else if (FNormalizedAngle == 0 && FSourceBuffer)
        source = FSourceBuffer.get();
    if (!source || source->IsEmpty())
        return;
    // The automatic size step resizes the control before the rest of its run rebuilds the
    // turned picture; a source from the previous angle or picture is replaced moments later,
    // so scaling it would only give a picture of the wrong size.
    if (source->Width() != rw || source->Height() != rh)
        return;

    FScaledBuffer = Vorlane::ScaleBuffer(*source, DisplayWidth(), DisplayHeight(), FBlendPixel);
}

// The handler may change the control while this runs: its settings, size or picture. So
//  - the source is held through a local shared pointer, so a recapture by the handler
//    cannot free the pixels that are still being read;
//  - the handler is copied, so reassigning OnCustomMapping inside it is harmless;
//  - a rebuild asked for while a mapping runs (of the mapping, or a recapture) does not
//    recurse: it only marks the running pass stale. That pass then throws its result away and maps again with the settings
//    as they are now, at most kMaxMappingPasses times; a handler that never lets it
//    settle leaves the mapped buffer empty.
void TVorlane::BuildMappedBuffer()
{
    ++FRebuildCounters.Mapped;
    FMappedBuffer.Release();
    if (FMappingRunning) {
        FMappingStale = true;
        return;
    }
    TFlagRestorer running(FMappingRunning);
    FMappingRunning = true;

    for (int pass = 0; pass < kMaxMappingPasses; ++pass) {
        FMappingStale = false;
        if (!FSourceBuffer || !FCustomMapping || !OnCustomMapping || !FPicture->Graphic())
            return;
        DecodeIcon();
        const int w = PictureWidth();
        const int h = PictureHeight();
        if (w <= 0 || h <= 0)
            return;
        const std::shared_ptr<const Vorlane::PixelBuffer> source = FSourceBuffer;
        // A source captured from an earlier picture (the automatic size step resizes before
        // the recapture) is about to be replaced; map only the one that matches.
        if (source->Width() != w || source->Height() != h)
            return;
        const int cw = ClientWidth();
        const int ch = ClientHeight();
        if (cw <= 0 || ch <= 0 || cw > 65535 || ch > 65535)
            return;

        const TMappingEvent handler = OnCustomMapping;
        Vorlane::PixelBuffer mapped = Vorlane::MapBuffer(
            *source, static_cast<uint16_t>(cw), static_cast<uint16_t>(ch), FBlendPixel,
            [this, &handler](uint16_t au, uint16_t av, float& ax, float& ay) { handler(this, au, av, ax, ay); });
        if (!FMappingStale) {
            FMappedBuffer = std::move(mapped);
            return;
        }
    }
}

// ---- Painting --------------------------------------------------------------------------------

TShownBuffer TVorlane::ShownBuffer()
{
    TShownBuffer shown;
    if (!FPicture->Graphic())
        return shown;
    int w = RotatedWidth();
    int h = RotatedHeight();
    if (w == 0 || h == 0)
        return shown;
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    if (FCustomMapping) {
        // The mapped buffer covers the client area one to one.
        shown.Kind = TShownBuffer::Mapped;
        shown.Buffer = &FMappedBuffer;
        return shown;
    }
    if (FStretch || (FProportional && (cw < w || ch < h))) {
        shown.Kind = TShownBuffer::Scaled;
        shown.Buffer = &FScaledBuffer;
        w = DisplayWidth();
        h = DisplayHeight();
    } else if (FNormalizedAngle == 0) {
        shown.Kind = TShownBuffer::Source;
        shown.Buffer = &SourceBuffer();
    } else {
        shown.Kind = TShownBuffer::Rotated;
        shown.Buffer = &FRotatedBuffer;
    }
    if (FCenter) {
        shown.X = (cw - w) / 2;
        shown.Y = (ch - h) / 2;
    }
    return shown;
}

void TVorlane::Paint()
{
    TCanvas* canvas = Canvas();
    if (ComponentState().testFlag(csDesigning)) {
        canvas->Pen()->SetStyle(psDash);
        canvas->Brush()->SetStyle(bsClear);
        canvas->Rectangle(0, 0, Width(), Height());
    }

    if (!Visible() || !Parent())
        return;
    const TShownBuffer shown = ShownBuffer();
    if (shown.Kind == TShownBuffer::None)
        return;

    TFlagRestorer painting(FPainting);
    FPainting = true;

    if (shown.Kind == TShownBuffer::Source) {
        const double ratio = canvas->DeviceRatio();
        if (ratio == std::floor(ratio)) {
            // Enlarged by a whole ratio, a raster picture keeps its pixels sharp, as it does
            // when turned; at a ratio of 1 nothing is scaled and the hint is moot.
            TRenderHintOff sharp(canvas->Painter(), QPainter::SmoothPixmapTransform);
            canvas->Draw(shown.X, shown.Y, FPicture->Graphic());
            return;
        }
        // At a fractional ratio the platform would share device pixels out among picture pixels
        // by a rule of its own; the captured picture is placed as a turned one is, so a turn
        // away from 0 moves no pixel.
    }
    if (shown.Buffer->IsEmpty())
        return;

    // What lies beneath, at the device's resolution; the buffer composed over it by the one
    // placement rule, then drawn back opaquely onto the very pixels it came from.
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    TDevicePixels beneath = canvas->ReadDevicePixels(ClientRect().ToQRect());
    if (beneath.Pixels.isNull())
        return;
    const Vorlane::Surface surface{beneath.Pixels.bits(), beneath.Pixels.bytesPerLine(), beneath.Pixels.width(),
                                   beneath.Pixels.height(), 4};
    const Vorlane::DeviceGrid grid{beneath.Ratio, beneath.Origin.x(), beneath.Origin.y(), cw, ch};
    Vorlane::ComposeOnDevice(*shown.Buffer, shown.X, shown.Y, surface, grid);
    canvas->DrawDevicePixels(beneath);
}

// ---- Form descriptions -----------------------------------------------------------------------

bool TVorlane::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    return BindNamedEvent(eventName, "OnCustomMapping", OnCustomMapping, handlerName, form)
        || BindNamedEvent(eventName, "OnProgress", OnProgress, handlerName, form)
        || TGraphicControl::BindEvent(eventName, handlerName, form);
}

} // namespace Vorlane
