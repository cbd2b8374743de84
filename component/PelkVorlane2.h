#pragma once

// TVorlane: a picture turned by any angle, resampled by the pixel core and composed over
// whatever lies beneath the control.
//
// The control keeps four cached buffers in step with its picture, settings and size:
//   source  - the picture captured at its own size, alpha recovered from two captures;
//   rotated - the source turned by the angle (empty at angle 0: the source stands in);
//   scaled  - the turned picture at the displayed size, for Stretch and Proportional;
//   mapped  - the client area filled point by point through OnCustomMapping.
// Every change runs one pipeline (ApplyChange) that rebuilds them in that order; a change
// of size rebuilds only the scaled and mapped buffers. Painting never resamples.

#include <QMenu> // Control.h keeps a QPointer to a popup menu, which needs the full type

#include "Color.h"
#include "Control.h"
#include "Graphic.h"
#include "Picture.h"

#include "PixelBuffer.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TIcon;

// AX and AY arrive holding the point a plain stretch of the picture over the client area
// would show, and leave holding the point to show.
using TMappingEvent = std::function<void(TObject* Sender, uint16_t AU, uint16_t AV, float& AX, float& AY)>;

// How often each rebuild has run since construction; read by tests and tools to see which
// buffers an event touched, never to time anything.
struct TRebuildCounters {
    int Source = 0;
    int Rotated = 0;
    int Scaled = 0;
    int Mapped = 0;
    int Invalidated = 0; // invalidations asked for by the change pipeline
};

// Published, in this order: Align, Anchors, AutoSize, BlendColor, Center, Constraints,
// CustomMapping, DragCursor, DragKind, DragMode, Enabled, Homepage, IncrementalDisplay,
// ParentShowHint, Picture, PopupMenu, Proportional, RotationAngle, ShowHint, Stretch,
// Transparent, Visible; then the events OnClick, OnContextPopup, OnCustomMapping, OnDblClick,
// OnDragDrop, OnDragOver, OnEndDock, OnEndDrag, OnMouseDown, OnMouseMove, OnMouseUp,
// OnProgress, OnStartDock, OnStartDrag. The base control declares and stores the ones not
// declared here. Defaults: BlendColor clBtnFace, every own switch off, angle 0, no picture.
class TVorlane : public TGraphicControl
{
    Q_OBJECT
    Q_PROPERTY(int BlendColor READ BlendColor WRITE SetBlendColor)
    Q_PROPERTY(bool Center READ Center WRITE SetCenter)
    Q_PROPERTY(bool CustomMapping READ CustomMapping WRITE SetCustomMapping)
    Q_PROPERTY(QString Homepage READ Homepage WRITE SetHomepage STORED false)
    Q_PROPERTY(bool IncrementalDisplay READ IncrementalDisplay WRITE SetIncrementalDisplay)
    Q_PROPERTY(QString Picture READ PictureSource WRITE SetPictureSource)
    Q_PROPERTY(bool Proportional READ Proportional WRITE SetProportional)
    Q_PROPERTY(double RotationAngle READ RotationAngle WRITE SetRotationAngle)
    Q_PROPERTY(bool Stretch READ Stretch WRITE SetStretch)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    explicit TVorlane(QWidget* parent = nullptr);
    ~TVorlane() override;

    // Published properties.
    TColor BlendColor() const { return FBlendColor; }
    void SetBlendColor(TColor value);
    bool Center() const { return FCenter; }
    void SetCenter(bool value);
    bool CustomMapping() const { return FCustomMapping; }
    void SetCustomMapping(bool value);
    QString Homepage() const;
    void SetHomepage(const QString& value);
    bool IncrementalDisplay() const { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool value) { FIncrementalDisplay = value; }
    // The owned container; assign into it or write through SetPicture, never replace it.
    TPicture* Picture() const { return FPicture.get(); }
    // Takes a copy of value (nullptr empties the picture) and always rebuilds.
    void SetPicture(const TPicture* value);
    bool Proportional() const { return FProportional; }
    void SetProportional(bool value);
    double RotationAngle() const { return FRotationAngle; }
    // A value that is not finite is ignored: angle, buffers and picture stay as they were.
    void SetRotationAngle(double value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool value);
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool value);

    // The picture as a form description names it: a file or resource path. Writing loads the
    // file into the owned container (an empty path empties it) and rebuilds like SetPicture.
    QString PictureSource() const { return FPictureSource; }
    void SetPictureSource(const QString& path);

    // Published events.
    TMappingEvent OnCustomMapping;
    TProgressEvent OnProgress;

    // Derived state.
    double NormalizedAngle() const { return FNormalizedAngle; }
    double AngleRadians() const { return FAngleRadians; }
    Vorlane::PixelWord BlendPixel() const { return FBlendPixel; }
    bool Painting() const { return FPainting; }

    // The turned picture's box; 0 when there is nothing to show.
    uint16_t RotatedWidth();
    uint16_t RotatedHeight();
    // The size the turned picture is shown at under Stretch and Proportional.
    uint16_t DisplayWidth();
    uint16_t DisplayHeight();

    const Vorlane::PixelBuffer& SourceBuffer() const;
    const Vorlane::PixelBuffer& RotatedBuffer() const { return FRotatedBuffer; }
    const Vorlane::PixelBuffer& ScaledBuffer() const { return FScaledBuffer; }
    const Vorlane::PixelBuffer& MappedBuffer() const { return FMappedBuffer; }
    const TRebuildCounters& RebuildCounters() const { return FRebuildCounters; }

    // The change pipeline; also the container's OnChange handler. Sender is ignored.
    void ApplyChange(TObject* Sender);
    // Tells the parent form that the picture's palette changed; true when it did.
    bool NotifyPaletteChange();

    QSize sizeHint() const override;

    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;

protected:
    void Loaded() override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void Resize() override;
    void Paint() override;
    uintptr_t GetPalette() const;

    // The container's OnProgress handler; a descendant that overrides it gets the reports.
    virtual void PictureProgress(TObject* Sender, TProgressStage Stage, uint8_t PercentDone, bool RedrawNow,
                                 const TRect& R, const QString& Msg);

    void BuildSourceBuffer();
    void BuildRotatedBuffer();
    void BuildScaledBuffer();
    void BuildMappedBuffer();

private:
    // The icon step: an icon decodes itself when its handle is fetched, and only then
    // reports its real size, so this runs before any reading of the picture's size.
    void DecodeIcon();
    static void TakeIconHandle(uintptr_t handle);
    int PictureWidth() const;
    int PictureHeight() const;

    double FNormalizedAngle = 0;
    double FAngleRadians = 0;
    double FRotationAngle = 0;
    // Shared so that a mapping run keeps reading the pixels it started with even when its
    // handler makes the control capture its picture again.
    std::shared_ptr<const Vorlane::PixelBuffer> FSourceBuffer;
    Vorlane::PixelBuffer FRotatedBuffer;
    Vorlane::PixelBuffer FScaledBuffer;
    Vorlane::PixelBuffer FMappedBuffer;
    std::unique_ptr<TPicture> FPicture;
    bool FStretch = false;
    bool FCenter = false;
    bool FIncrementalDisplay = false;
    bool FTransparent = false;
    bool FPainting = false;
    bool FProportional = false;
    bool FCustomMapping = false;
    TColor FBlendColor = 0;
    Vorlane::PixelWord FBlendPixel = 0;

    QString FPictureSource;
    bool FMappingRunning = false;
    bool FMappingStale = false;
    TRebuildCounters FRebuildCounters;
};
