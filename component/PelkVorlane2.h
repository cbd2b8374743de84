#pragma once

// TVorlane: a picture turned by any angle, resampled by the pixel core and composed over
// whatever lies beneath the control.
//
// The control's picture, its settings and its four buffers (source, rotated, scaled, mapped)
// live in a TurnEngine (component/engine/TurnEngine.h), which the control drives: every change
// runs one pipeline (ApplyChange) that sizes the control, then rebuilds the buffers in that
// order; a change of size rebuilds only the scaled and mapped buffers. Painting never
// resamples. The source rebuild draws the picture again only when something it is drawn from
// has changed (the graphic's content stamp, the picture's size, BlendPixel), so turning a large
// picture costs a rotation, not a capture.
//
// On a screen with a device pixel ratio other than 1 the picture keeps its natural size in
// logical pixels: each of its pixels covers ratio x ratio device pixels, unblurred, while what
// lies beneath is read and written back at the device's own resolution, so the corners and the
// transparent parts lose none of its detail. Every path places the picture's pixels by one rule
// (component/core/DeviceGrid.h). At angle 0 and a whole ratio the graphic draws itself, and a vector
// picture is then as sharp as the screen; at a fractional ratio the platform would place its
// pixels by a rule of its own, so the captured picture is composed like a turned one.

#include "Color.h"
#include "Graphic.h"
#include "GraphicControl.h"
#include "Picture.h"
#include "VorlaneExport.h"

#include "PixelBuffer.h"
#include "TurnEngine.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace Vorlane {

// AX and AY arrive holding the point a plain stretch of the picture over the client area
// would show, and leave holding the point to show.
using TMappingEvent = std::function<void(TObject* Sender, uint16_t AU, uint16_t AV, float& AX, float& AY)>;

// A new control is this many pixels wide and high, made in code or dropped on a form in Designer.
inline constexpr int NewControlSide = 105;

// Published, in this order: Align, Anchors, AutoSize, BlendColor, Center, Constraints,
// CustomMapping, DragCursor, DragKind, DragMode, Enabled, Homepage, IncrementalDisplay,
// ParentShowHint, Picture, PopupMenu, Proportional, RotationAngle, ShowHint, Stretch,
// Transparent, Visible; then the events OnClick, OnContextPopup, OnCustomMapping, OnDblClick,
// OnDragDrop, OnDragOver, OnEndDock, OnEndDrag, OnMouseDown, OnMouseMove, OnMouseUp,
// OnProgress, OnStartDock, OnStartDrag. The base control declares and stores the ones not
// declared here. Defaults: BlendColor clBtnFace, every own switch off, angle 0, no picture.
class VORLANE_EXPORT TVorlane : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(int BlendColor READ BlendColor WRITE WriteBlendColor NOTIFY BlendColorChanged)
    Q_PROPERTY(bool Center READ Center WRITE WriteCenter NOTIFY CenterChanged)
    Q_PROPERTY(bool CustomMapping READ CustomMapping WRITE WriteCustomMapping NOTIFY CustomMappingChanged)
    Q_PROPERTY(QString Homepage READ Homepage WRITE SetHomepage STORED false)
    Q_PROPERTY(
        bool IncrementalDisplay READ IncrementalDisplay WRITE WriteIncrementalDisplay NOTIFY IncrementalDisplayChanged)
    Q_PROPERTY(QString Picture READ PictureSource WRITE WritePictureSource NOTIFY PictureChanged)
    Q_PROPERTY(bool Proportional READ Proportional WRITE WriteProportional NOTIFY ProportionalChanged)
    Q_PROPERTY(double RotationAngle READ RotationAngle WRITE WriteRotationAngle NOTIFY RotationAngleChanged)
    Q_PROPERTY(bool Stretch READ Stretch WRITE WriteStretch NOTIFY StretchChanged)
    Q_PROPERTY(bool Transparent READ Transparent WRITE WriteTransparent NOTIFY TransparentChanged)

public:
    // A 105 x 105 control with no picture, angle 0, BlendColor clBtnFace and every switch off.
    explicit TVorlane(QWidget* parent = nullptr);
    ~TVorlane() override;

    // Published properties. Each setter compares, stores, rebuilds the buffers and repaints,
    // then emits the property's change signal; writing the value already held does nothing.

    // The colour the rim of the turn and the edges of transparent parts fade toward; a system
    // colour is taken at its value at the time of the write.
    TColor BlendColor() const { return FEngine->BlendColor(); }
    void SetBlendColor(TColor value);
    // Centres the picture in the client area; otherwise its top-left is the client's.
    bool Center() const { return FEngine->Center(); }
    void SetCenter(bool value);
    // Lets OnCustomMapping choose, for every client pixel, the picture point it shows.
    bool CustomMapping() const { return FEngine->CustomMapping(); }
    void SetCustomMapping(bool value);
    // The maker's web address; fixed, writing it does nothing, never stored in a form.
    QString Homepage() const;
    void SetHomepage(const QString& value);
    // Repaints while a picture file loads, as its progress reports say it may.
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool value);
    // The owned container; assign into it or write through SetPicture, never replace it.
    TPicture* Picture() const { return FEngine->Picture(); }
    // Takes a copy of value (nullptr empties the picture) and always rebuilds.
    void SetPicture(const TPicture* value);
    // Shrinks a turned picture that does not fit the client area, keeping its aspect ratio.
    bool Proportional() const { return FEngine->Proportional(); }
    void SetProportional(bool value);
    // The angle in degrees, counter-clockwise, exactly as written (not brought into 0..360).
    double RotationAngle() const { return FEngine->RotationAngle(); }
    // A value that is not finite is ignored: angle, buffers and picture stay as they were.
    void SetRotationAngle(double value);
    // Scales the turned picture to the client area.
    bool Stretch() const { return FEngine->Stretch(); }
    void SetStretch(bool value);
    // Makes a bitmap's pixels of its bottom-left colour transparent (icons and vector
    // pictures carry their own transparency).
    bool Transparent() const { return FEngine->Transparent(); }
    void SetTransparent(bool value);

    // The picture as a form description names it: a file or resource path. Writing loads the
    // file into the owned container (an empty path empties it) and rebuilds like SetPicture; a
    // file that cannot be read throws, and the picture stays as it was.
    // The Picture property (a form description, setProperty, a form designer) never throws: a
    // path that cannot be read leaves the picture empty and the path kept, and is reported
    // through qWarning and PictureLoadFailed. In a form designer it is tried again when the
    // control is shown, since Designer registers a form's resource files only after it has set
    // the form's properties.
    QString PictureSource() const { return FPictureSource; }
    void SetPictureSource(const QString& path);

    // Published events, called directly (no signal): assign a handler or leave them empty.
    // OnCustomMapping is asked for every client pixel while CustomMapping is on.
    TMappingEvent OnCustomMapping;
    // The picture's load progress, passed on unchanged with the picture as Sender.
    TProgressEvent OnProgress;

    // Derived state.
    // RotationAngle brought into 0..360, and that in radians.
    double NormalizedAngle() const { return FEngine->NormalizedAngle(); }
    double AngleRadians() const { return FEngine->AngleRadians(); }
    // BlendColor as a pixel word with alpha 0: what the resamplers read outside the picture.
    PixelWord BlendPixel() const { return FEngine->BlendPixel(); }
    // Set while Paint composes and draws.
    bool Painting() const { return FPainting; }

    // The turned picture's box; 0 when there is nothing to show.
    uint16_t RotatedWidth();
    uint16_t RotatedHeight();
    // The size the turned picture is shown at under Stretch and Proportional.
    uint16_t DisplayWidth();
    uint16_t DisplayHeight();

    // The cached buffers (see the top of this file); empty when their mode does not need them.
    const PixelBuffer& SourceBuffer() const { return FEngine->SourceBuffer(); }
    const PixelBuffer& RotatedBuffer() const { return FEngine->RotatedBuffer(); }
    const PixelBuffer& ScaledBuffer() const { return FEngine->ScaledBuffer(); }
    const PixelBuffer& MappedBuffer() const { return FEngine->MappedBuffer(); }
    const TRebuildCounters& RebuildCounters() const { return FEngine->RebuildCounters(); }
    // The buffer Paint composes and where; one rule for every face that shows the control's
    // pixels. At angle 0 it is the captured picture, which Paint itself draws through the
    // platform at whole device pixel ratios.
    TShownBuffer ShownBuffer();

    // The change pipeline; also the container's OnChange handler. Sender is ignored.
    void ApplyChange(TObject* Sender);
    // Tells the parent form that the picture's palette changed; true when it did.
    bool NotifyPaletteChange();

    // With AutoSize on, the turned picture's size. With it off, the square that holds the
    // picture at every angle, so a turning picture gives its layout room without moving it.
    // Without a picture, the control's own size.
    QSize sizeHint() const override;

    // Binds OnCustomMapping and OnProgress from a form description, then the base's events.
    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;

Q_SIGNALS:
    // Emitted after the write that changed the value, once the control has rebuilt, so they
    // bind to other widgets and QPropertyAnimation can drive the properties. Homepage never
    // changes and has none.
    void BlendColorChanged(int value);
    void CenterChanged(bool value);
    void CustomMappingChanged(bool value);
    void IncrementalDisplayChanged(bool value);
    // Every write of the picture (there is no equality test for pictures) and every change the
    // container reports of itself: a file loaded into it, its graphic edited. Not for the
    // transparency the control passes on to a bitmap: TransparentChanged tells of that.
    void PictureChanged();
    void ProportionalChanged(bool value);
    void RotationAngleChanged(double value);
    void StretchChanged(bool value);
    void TransparentChanged(bool value);
    // A write of the Picture property whose file could not be read, with the reason.
    void PictureLoadFailed(const QString& path, const QString& message);

protected:
    // Runs the pipeline once more when the form description has been read.
    void Loaded() override;
    // With AutoSize: the turned picture's size, along the sides Align leaves free.
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    // A new size rebuilds only the scaled and mapped buffers.
    void Resize() override;
    // Composes the buffer of the current mode over what lies beneath; never resamples.
    void Paint() override;
    uintptr_t GetPalette() const;
    void showEvent(QShowEvent* event) override;

    // The container's OnProgress handler; a descendant that overrides it gets the reports.
    virtual void PictureProgress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                                 const TRect& R, const QString& Msg);

    // Source: capture the picture, then rotate and map. Rotated: turn the source, then scale.
    // Scaled: for Stretch and Proportional. Mapped: through OnCustomMapping.
    void BuildSourceBuffer();
    void BuildRotatedBuffer();
    void BuildScaledBuffer();
    void BuildMappedBuffer();

private:
    // The engine, told the client size first: every call from the control goes through here,
    // so the engine always works with the size the control has now.
    TurnEngine& Engine();

    std::unique_ptr<TurnEngine> FEngine;
    bool FIncrementalDisplay = false;
    bool FPainting = false;

    void LoadPictureSource(const QString& path);
    void WritePictureSource(const QString& path);
    // The Q_PROPERTY writes: the setters, with what a handler throws during the rebuild handed
    // to the application's report, so nothing leaves through Qt's property system.
    void WriteBlendColor(int value);
    void WriteCenter(bool value);
    void WriteCustomMapping(bool value);
    void WriteIncrementalDisplay(bool value);
    void WriteProportional(bool value);
    void WriteRotationAngle(double value);
    void WriteStretch(bool value);
    void WriteTransparent(bool value);
    void PictureContainerChanged(TObject* sender);

    QString FPictureSource;
    // Set while the control itself changes its picture, so the change is reported once.
    bool FChangingPicture = false;
    // In a form designer: the path could not be read when it was written.
    bool FPictureSourceUnread = false;
};

} // namespace Vorlane
