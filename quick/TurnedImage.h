#pragma once

// Vorlane::TurnedImage: the QML face of Vorlane (import Vorlane; TurnedImage { ... }).
//
// It shows exactly the turned picture Vorlane::Widget builds for the same settings: inside it
// there is a Vorlane::Widget that is never shown, whose control builds the turned buffer, and the
// item hands that buffer to Qt Quick, converted to premultiplied alpha with rounding. Qt Quick
// then blends it with what lies beneath by its own arithmetic.
//
// The engine is a QWidget, so the application object must be a QApplication. Under a plain
// QGuiApplication the item shows nothing and reports status Error with an errorString that says so.
//
// With asynchronous: true a picture is read and decoded on a thread of Qt's global pool: status is
// Loading (progress 0) until it is ready, and meanwhile the item goes on showing what it showed.
// Then the turned picture is built on the GUI thread and status becomes Ready (progress 1), or
// Error with the widget's message, and the item shows nothing, as after a failed synchronous load.

#include "PictureFile.h"

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QPoint>
#include <QQuickItem>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>

namespace Vorlane {

class Widget;
class TVorlane;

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
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY errorStringChanged)
    Q_PROPERTY(QSize sourceSize READ sourceSize NOTIFY sourceSizeChanged)

public:
    // The values of Image's own, so fillMode: Image.Pad reads as it does on an Image.
    enum FillMode {
        Stretch = 0,            // the turned picture fills the item
        PreserveAspectFit = 1,  // shrunk to fit, keeping its aspect ratio; never enlarged
        Pad = 6                 // shown at its own turned size, centred
    };
    Q_ENUM(FillMode)
    enum Status { Null, Ready, Loading, Error };
    Q_ENUM(Status)

    explicit TurnedImage(QQuickItem* parent = nullptr);
    ~TurnedImage() override;

    QUrl source() const { return m_source; }
    // Degrees, counter-clockwise, kept as written.
    double angle() const { return m_angle; }
    FillMode fillMode() const { return m_fillMode; }
    QColor blendColor() const { return m_blendColor; }
    // As the widget's colorKeyed: the colour of the picture's bottom-left pixel lets the
    // background through.
    bool transparentKey() const { return m_transparentKey; }
    // Off by default, as on Image: a source set then is shown by the time the next line runs.
    bool asynchronous() const { return m_asynchronous; }
    Status status() const { return m_status; }
    // 0 while nothing is shown or loading, 1 once Ready.
    double progress() const { return m_progress; }
    QString errorString() const { return m_errorString; }
    // The picture's own size, before turning; empty without a picture.
    QSize sourceSize() const { return m_sourceSize; }

    void setSource(const QUrl& source);
    // A value that is not finite is ignored.
    void setAngle(double degrees);
    // Image's other modes have no counterpart in the control; they are refused with a warning.
    void setFillMode(FillMode mode);
    // An invalid colour resets to white, the colour of a Qt Quick window; alpha is ignored.
    void setBlendColor(const QColor& color);
    void setTransparentKey(bool keyed);
    // Applies from the next source set; a load under way goes on as it started.
    void setAsynchronous(bool asynchronous);

Q_SIGNALS:
    void sourceChanged(const QUrl& source);
    void angleChanged(double angle);
    void fillModeChanged(Vorlane::TurnedImage::FillMode fillMode);
    void blendColorChanged(const QColor& color);
    void transparentKeyChanged(bool transparentKey);
    void asynchronousChanged(bool asynchronous);
    void statusChanged(Vorlane::TurnedImage::Status status);
    void progressChanged(double progress);
    void errorStringChanged(const QString& errorString);
    void sourceSizeChanged(const QSize& sourceSize);

protected:
    void componentComplete() override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    bool ensureEngine();
    void applySettings();
    void load();
    // Shows what a read gave (or nothing, with error set) and reports how it went; the picture is
    // handed over to the engine, not copied.
    void showPicture(PictureFile file, QString error);
    void setStatus(Status status, const QString& error);
    void setProgress(double progress);
    // Asks for a rebuild: at the next frame in a window (so many changes cost one), at once without.
    void scheduleRebuild();
    void rebuild();
    void rebuildOnce();

    std::unique_ptr<Widget> m_engine;
    TVorlane* m_control = nullptr;  // the engine's own control

    QUrl m_source;
    double m_angle = 0;
    FillMode m_fillMode = Pad;
    QColor m_blendColor = Qt::white;
    bool m_transparentKey = false;
    bool m_asynchronous = false;
    Status m_status = Null;
    double m_progress = 0;
    QString m_errorString;
    QSize m_sourceSize{0, 0};

    // The read under way, if any; one that finishes after another load began is dropped.
    QFutureWatcher<PictureFile>* m_reading = nullptr;

    bool m_rebuildPending = false;
    bool m_rebuilding = false;
    QImage m_frame;
    QPoint m_framePos;
    // Which buffer, and which build of it, m_frame was made from: the same one is not uploaded again.
    std::array<int, 2> m_frameKey{-1, -1};
    bool m_uploadPending = false;
};

} // namespace Vorlane
