#pragma once

// Vorlane::TurnedImage: the QML face of Vorlane (import Vorlane; TurnedImage { ... }).
//
// It shows exactly the turned picture Vorlane::Widget builds for the same settings: it drives a
// TurnEngine of its own and hands the buffer the engine shows to Qt Quick, converted to
// premultiplied alpha with rounding. Qt Quick then blends it with what lies beneath by its own
// arithmetic.
//
// No widget is involved, so a QGuiApplication is enough (Qt's qml runner, qmltestrunner, the main
// of a Qt Quick application); a QApplication works as well.
//
// With asynchronous: true the picture is read, captured, its alpha recovered, turned and converted
// on a thread of Qt's global pool; the GUI thread only uploads the finished frame. Status is Loading
// (progress 0) until the first frame of the new picture is ready, and meanwhile the item goes on
// showing what it showed. Then status becomes Ready (progress 1), or Error with the reason, and the
// item shows nothing, as after a failed synchronous load. Later changes of the settings are built
// there too; the frame shown stays until the next is ready. Work overtaken by a newer source, or
// (once the picture has been shown) by a newer setting, stops at its next step and lands nothing:
// changes that come faster than a build show the last frame until they settle. An item reads one
// picture at a time; sources set meanwhile are never read, only the last of them.
//
// Sources: files, qrc:, data: URLs and downloads (http, https, through the QML engine's network
// access manager) are all read by the picture file reader within its limits; image providers
// registered on the engine give their image directly.

#include "TurnEngine.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <atomic>
#include <memory>

class QNetworkReply;
class QQuickImageResponse;

namespace Vorlane {

class TurnedImageBuilder;
struct TBuildLane;
struct TFrameRequest;
struct TSourceInput;
struct TTurnedFrame;

class TurnedImage : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY angleChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(QColor blendColor READ blendColor WRITE setBlendColor NOTIFY blendColorChanged)
    Q_PROPERTY(bool transparentKey READ transparentKey WRITE setTransparentKey NOTIFY transparentKeyChanged)
    Q_PROPERTY(bool asynchronous READ asynchronous WRITE setAsynchronous NOTIFY asynchronousChanged)
    Q_PROPERTY(bool cache READ cache WRITE setCache NOTIFY cacheChanged)
    Q_PROPERTY(qreal paintedWidth READ paintedWidth NOTIFY paintedGeometryChanged)
    Q_PROPERTY(qreal paintedHeight READ paintedHeight NOTIFY paintedGeometryChanged)
    Q_PROPERTY(bool mirror READ mirror WRITE setMirror NOTIFY mirrorChanged)
    Q_PROPERTY(HAlignment horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY
                   horizontalAlignmentChanged)
    Q_PROPERTY(
        VAlignment verticalAlignment READ verticalAlignment WRITE setVerticalAlignment NOTIFY verticalAlignmentChanged)
    Q_PROPERTY(
        bool steadyImplicitSize READ steadyImplicitSize WRITE setSteadyImplicitSize NOTIFY steadyImplicitSizeChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize WRITE setSourceSize RESET resetSourceSize NOTIFY sourceSizeChanged)

public:
    // The values of Image's own, so fillMode: Image.Pad reads as it does on an Image.
    enum FillMode {
        Stretch = 0,           // the turned picture fills the item
        PreserveAspectFit = 1, // shrunk to fit, keeping its aspect ratio; never enlarged
        Pad = 6                // shown at its own turned size, centred
    };
    Q_ENUM(FillMode)
    enum Status { Null, Ready, Loading, Error };
    Q_ENUM(Status)
    // Image's values, so horizontalAlignment: Image.AlignLeft reads as it does on an Image.
    enum HAlignment : int { AlignLeft = Qt::AlignLeft, AlignRight = Qt::AlignRight, AlignHCenter = Qt::AlignHCenter };
    Q_ENUM(HAlignment)
    enum VAlignment : int { AlignTop = Qt::AlignTop, AlignBottom = Qt::AlignBottom, AlignVCenter = Qt::AlignVCenter };
    Q_ENUM(VAlignment)

    explicit TurnedImage(QQuickItem* parent = nullptr);
    ~TurnedImage() override;

    QUrl source() const { return m_source; }
    // Degrees, clockwise on screen as QQuickItem::rotation, about the pixel centres; kept as
    // written.
    double angle() const { return m_angle; }
    FillMode fillMode() const { return m_fillMode; }
    // The colour the rim fades toward. Transparent (the default; any colour of alpha 0 reads back
    // as Qt::transparent) resamples in premultiplied form, so the rim fades with no colour of its
    // own and composes over any background, as Image's edges do. Any other colour tints the rim
    // toward itself, unseen only over that colour; its alpha is ignored.
    QColor blendColor() const { return m_blendColor; }
    // As the widget's colorKeyed: the colour of the picture's bottom-left pixel lets the
    // background through.
    bool transparentKey() const { return m_transparentKey; }
    // Off by default, as on Image: a source set then is shown by the time the next line runs.
    bool asynchronous() const { return m_asynchronous; }
    // On by default, as on Image: a file shown by several items is read once, and captured once
    // for the same sourceSize, key and blend colour, while one of them shows it. Applies from the
    // next source set.
    bool cache() const { return m_cache; }
    void setCache(bool cache);
    // Off by default: the implicit size is the turned picture's, so it follows the angle. On, it
    // is the square that holds the picture at every angle (as the widget's sizeHint), so a layout
    // stays put while the picture turns; the picture is centred in it.
    bool steadyImplicitSize() const { return m_steadyImplicitSize; }
    void setSteadyImplicitSize(bool steady);
    // The size of the turned picture as painted, in the item's coordinates (the turned size, or
    // under Stretch and PreserveAspectFit the size it is shown at); 0 while nothing is shown.
    qreal paintedWidth() const { return m_paintedSize.width(); }
    qreal paintedHeight() const { return m_paintedSize.height(); }
    // As on Image: the painted picture is flipped left to right where it stands.
    bool mirror() const { return m_mirror; }
    void setMirror(bool mirror);
    // Where the painted picture lies in an item larger than it (Pad, PreserveAspectFit); centred by
    // default, as Image.
    HAlignment horizontalAlignment() const { return m_horizontalAlignment; }
    void setHorizontalAlignment(HAlignment alignment);
    VAlignment verticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(VAlignment alignment);
    Status status() const { return m_status; }
    // 0 while nothing is shown or loading, 1 once Ready.
    double progress() const { return m_progress; }
    QString errorString() const { return m_errorString; }
    // As on Image: the size the picture is read at, before turning. A side set reads back as set;
    // one not set (-1) is the picture's as read, 0 without a picture.
    QSize sourceSize() const;
    // The picture is read again, at that size (see ApplySourceSize in the source).
    void setSourceSize(const QSize& size);
    void resetSourceSize();

    void setSource(const QUrl& source);
    // A value that is not finite is ignored.
    void setAngle(double degrees);
    // Image's other modes have no counterpart in the control; they are refused with a warning.
    void setFillMode(FillMode mode);
    // An invalid colour resets to white, the colour of a Qt Quick window; alpha is ignored.
    void setBlendColor(const QColor& color);
    void setTransparentKey(bool keyed);
    // Applies from the next source set; a load under way goes on as it started, and so do the
    // rebuilds of its picture.
    void setAsynchronous(bool asynchronous);

    // For the project's tests: how often the engine has built each buffer of the picture shown
    // (the fields of TRebuildCounters by name), as of the frame shown, and how many pictures its
    // loads have read (Reads). Not part of the module's API.
    Q_INVOKABLE QVariantMap rebuildCounters() const;

Q_SIGNALS:
    // The parameters are unnamed, as on Image: a handler that names `status` reads the property,
    // with no warning about an undeclared parameter; function (value) {...} still receives it.
    void sourceChanged(const QUrl&);
    void angleChanged(double);
    void fillModeChanged(Vorlane::TurnedImage::FillMode);
    void blendColorChanged(const QColor&);
    void transparentKeyChanged(bool);
    void asynchronousChanged(bool);
    void cacheChanged(bool);
    void steadyImplicitSizeChanged(bool);
    void paintedGeometryChanged();
    void mirrorChanged(bool);
    void horizontalAlignmentChanged(Vorlane::TurnedImage::HAlignment);
    void verticalAlignmentChanged(Vorlane::TurnedImage::VAlignment);
    void statusChanged(Vorlane::TurnedImage::Status);
    void progressChanged(double);
    void errorStringChanged(const QString&);
    void sourceSizeChanged(const QSize&);

protected:
    void componentComplete() override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    friend class TurnedImageBuilder;

    void load();
    // Reading what the source gave (a file's name, bytes, an image, or why not).
    void startBuilding(TSourceInput input);
    // Sources fetched first; a load that supersedes them cancels them.
    void fetchFromProvider(const QUrl& url, TSourceInput& input);
    void fetchFromNetwork(const QUrl& url);
    void cancelFetch();
    // The builder of a new picture replaces the one before, which stops at its next step; async:
    // the new one builds on a pool thread.
    void replaceBuilder(std::shared_ptr<TurnedImageBuilder> builder, bool async);
    void setStatus(Status status, const QString& error);
    void setProgress(double progress);
    void applyImplicitSize();
    void setPaintedSize(const QSize& size);
    // Where the frame is painted in the item.
    QRectF paintedRect() const;
    // Asks for a rebuild: in a window, once the events at hand are handled (so the changes they
    // make cost one build, and the frame that follows shows it), or in the next frame's polish
    // when that comes first; at once without a window.
    void scheduleRebuild();
    // Whether a rebuild waits: while the item is hidden, or wholly outside its window (then it
    // still takes the size its picture turns to). A load never waits.
    bool rebuildWaits();
    bool outsideWindow() const;
    void followTurnedSize();
    // At every frame of the window, a rebuild that waits outside it runs once the item is in view
    // (an ancestor moved, scrolled or resized it in).
    void buildWhenSeen();
    void rebuildAheadOfFrame();
    void rebuild();
    TFrameRequest currentRequest() const;
    // Hands the builder's pool thread the settings as they are now.
    void requestFrame();
    // A frame built for this item, on this thread or another one.
    void showFrame(const TTurnedFrame& frame);
    void receiveFrame(const TTurnedFrame& frame);
    void letGo(QImage& frame);

    QUrl m_source;
    double m_angle = 0;
    FillMode m_fillMode = Pad;
    QColor m_blendColor = Qt::transparent;
    bool m_transparentKey = false;
    bool m_asynchronous = false;
    bool m_cache = true;
    bool m_steadyImplicitSize = false;
    QSize m_turnedSize{0, 0}; // of the frame shown, and the square that holds it at every angle
    int m_holdingSide = 0;
    QSize m_paintedSize{0, 0};
    bool m_mirror = false;
    HAlignment m_horizontalAlignment = AlignHCenter;
    VAlignment m_verticalAlignment = AlignVCenter;
    Status m_status = Null;
    double m_progress = 0;
    QString m_errorString;
    QSize m_sourceSize{0, 0}; // as read
    QSize m_requestedSourceSize{-1, -1};

    // The engine of the current picture and what it built; shared with the pool thread that builds
    // for an asynchronous item.
    std::shared_ptr<TurnedImageBuilder> m_builder;
    // Where the builders of an asynchronous item run on the pool, one after the other.
    std::shared_ptr<TBuildLane> m_lane;
    std::shared_ptr<std::atomic<int>> m_reads; // pictures read (rebuildCounters' Reads)
    bool m_buildsAsync = false;                // the current picture was loaded asynchronously
    bool m_loading = false;                    // its first frame has not come yet
    bool m_turnRefused = false;                // Error: the picture is read, but the turn asked for could not be had
    TRebuildCounters m_counters;

    bool m_rebuildPending = false;
    bool m_rebuilding = false;
    bool m_rebuildPosted = false;
    // Built ahead of the frame since the last one began: further changes wait for its polish,
    // so a stream of changes between two frames costs at most two builds.
    bool m_builtAheadOfFrame = false;
    bool m_waitsOutside = false; // a rebuild waits for the item to come into its window
    QMetaObject::Connection m_frameWatch;
    QImage m_frame;
    QImage m_retiredFrame; // an asynchronous item's frame before, until its texture is replaced
    QPoint m_framePos;
    QRectF m_drawnRect; // where the node last drew the frame
    // Which engine, buffer and build of it m_frame was made from: the same one is not uploaded again.
    std::array<uint64_t, 3> m_frameKey{};
    bool m_uploadPending = false;

    // The source being fetched: a download, or an asynchronous image provider's response.
    QPointer<QNetworkReply> m_reply;
    QPointer<QQuickImageResponse> m_response;
};

} // namespace Vorlane
