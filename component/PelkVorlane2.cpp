#include "PelkVorlane2.h"

#include "Application.h"
#include "Canvas.h"
#include "Color.h"
#include "Form.h"

#include "ScopedFlag.h"

#include <QShowEvent>

#include <cmath>
#include <exception>

namespace Vorlane {

namespace {

// The maker's address; the project has no home of its own yet.
const char* const kHomepage = "https://vorlane.example.org/";

} // namespace

TVorlane::TVorlane(QWidget* parent) : TGraphicControl(parent), FEngine(std::make_unique<TurnEngine>())
{
    SetControlStyle(ControlStyle() | csReplicatable);
    Picture()->OnChange = [this](TObject* sender) { PictureContainerChanged(sender); };
    // Virtual, so a descendant that overrides PictureProgress receives the reports.
    Picture()->OnProgress
        = [this](TObject* sender, TProgressStage stage, uint8_t percentDone, bool redrawNow, const TRect& r,
                 const QString& msg) { PictureProgress(sender, stage, percentDone, redrawNow, r, msg); };
    // The mapping a pass runs is the handler assigned at its start, copied, with the control as
    // the sender.
    FEngine->SetMappingSource([this]() -> TurnEngine::Mapping {
        if (!OnCustomMapping)
            return {};
        return [this, handler = OnCustomMapping](uint16_t au, uint16_t av, float& ax, float& ay) {
            handler(this, au, av, ax, ay);
        };
    });
    // Through the base's writes, so Resize runs; with no picture it builds nothing.
    SetHeight(NewControlSide);
    SetWidth(NewControlSide);
    OnProgress = nullptr;
    OnCustomMapping = nullptr;
    // The blend colour starts at 0, so this write takes effect and works out BlendPixel.
    SetBlendColor(clBtnFace);
}

TVorlane::~TVorlane()
{
    // The container goes without a change report reaching a half-destroyed control.
    Picture()->OnChange = nullptr;
    Picture()->OnProgress = nullptr;
    FEngine.reset();
}

TurnEngine& TVorlane::Engine()
{
    FEngine->SetClientSize(ClientWidth(), ClientHeight());
    return *FEngine;
}

// ---- Properties ------------------------------------------------------------------------------

void TVorlane::SetBlendColor(TColor value)
{
    if (BlendColor() == value)
        return;
    FEngine->SetBlendColor(value);
    ApplyChange(this);
    Q_EMIT BlendColorChanged(value);
}

void TVorlane::SetCenter(bool value)
{
    if (Center() == value)
        return;
    FEngine->SetCenter(value);
    ApplyChange(this);
    Q_EMIT CenterChanged(value);
}

void TVorlane::SetCustomMapping(bool value)
{
    if (CustomMapping() == value)
        return;
    FEngine->SetCustomMapping(value);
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
        TScopedFlag changing(FChangingPicture);
        Picture()->Assign(value);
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
        TScopedFlag changing(FChangingPicture);
        if (path.isEmpty())
            Picture()->Assign(nullptr);
        else
            Picture()->LoadFromFile(path);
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
    qWarning("%s: cannot show the picture \"%s\": %s", qPrintable(objectName()), qPrintable(path), qPrintable(message));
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
    if (Proportional() == value)
        return;
    FEngine->SetProportional(value);
    ApplyChange(this);
    Q_EMIT ProportionalChanged(value);
}

void TVorlane::SetRotationAngle(double value)
{
    if (!std::isfinite(value))
        return;
    // The written values are compared, not the normalised ones: 360 over 0 still rebuilds.
    if (RotationAngle() == value)
        return;
    FEngine->SetRotationAngle(value);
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
    if (Stretch() == value)
        return;
    FEngine->SetStretch(value);
    ApplyChange(this);
    Q_EMIT StretchChanged(value);
}

void TVorlane::SetTransparent(bool value)
{
    if (Transparent() == value)
        return;
    FEngine->SetTransparent(value);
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

uint16_t TVorlane::RotatedWidth()
{
    return Engine().RotatedWidth();
}

uint16_t TVorlane::RotatedHeight()
{
    return Engine().RotatedHeight();
}

uint16_t TVorlane::DisplayWidth()
{
    return Engine().DisplayWidth();
}

uint16_t TVorlane::DisplayHeight()
{
    return Engine().DisplayHeight();
}

QSize TVorlane::sizeHint() const
{
    // The sizes need the icon step, which changes nothing a caller can see. Without AutoSize the
    // hint must not follow the turn, or a layout would move with every angle (see LayoutSize).
    auto* self = const_cast<TVorlane*>(this);
    int w = 0;
    int h = 0;
    if (!self->Engine().LayoutSize(AutoSize(), w, h))
        return TGraphicControl::sizeHint();
    return QSize(w, h);
}

// ---- The pipeline ----------------------------------------------------------------------------

void TVorlane::ApplyChange(TObject*)
{
    // With CustomMapping on the control keeps its size: the mapping fills whatever it has.
    if (AutoSize() && !CustomMapping()) {
        const uint16_t rw = RotatedWidth();
        const uint16_t rh = RotatedHeight();
        if (rw != 0 && rh != 0)
            SetBounds(Left(), Top(), rw, rh);
    }
    if (Picture()->Graphic()) {
        {
            // The graphic reports the switch as a change of the picture; TransparentChanged
            // has already told of it.
            TScopedFlag changing(FChangingPicture);
            FEngine->PassTransparency();
        }
        if (NotifyPaletteChange() && FPainting)
            Update();
    }
    BuildSourceBuffer();
    updateGeometry();
    if (!FPainting) {
        FEngine->CountInvalidation();
        Invalidate();
    }
}

bool TVorlane::NotifyPaletteChange()
{
    TGraphic* graphic = Picture()->Graphic();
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
    const TGraphic* graphic = Picture()->Graphic();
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

void TVorlane::BuildSourceBuffer()
{
    Engine().BuildSourceBuffer();
}

void TVorlane::BuildRotatedBuffer()
{
    Engine().BuildRotatedBuffer();
}

void TVorlane::BuildScaledBuffer()
{
    Engine().BuildScaledBuffer();
}

void TVorlane::BuildMappedBuffer()
{
    Engine().BuildMappedBuffer();
}

// ---- Painting --------------------------------------------------------------------------------

TShownBuffer TVorlane::ShownBuffer()
{
    return Engine().ShownBuffer();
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
    if (shown.Kind == TShownBuffer::Nothing)
        return;

    TScopedFlag painting(FPainting);
    FEngine->PaintShown(*canvas, shown);
}

// ---- Form descriptions -----------------------------------------------------------------------

bool TVorlane::BindEvent(const QString& eventName, const QString& handlerName, TForm& form)
{
    return BindNamedEvent(eventName, "OnCustomMapping", OnCustomMapping, handlerName, form)
        || BindNamedEvent(eventName, "OnProgress", OnProgress, handlerName, form)
        || TGraphicControl::BindEvent(eventName, handlerName, form);
}

} // namespace Vorlane
