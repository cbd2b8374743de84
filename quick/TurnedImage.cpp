#include "TurnedImage.h"

#include "BufferImage.h"
#include "PelkVorlane2.h"
#include "Widget.h"

#include <QApplication>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <exception>

namespace Vorlane {

namespace {

// How often the buffer of this kind was built: only a new build of the buffer shown is a new frame
// (a resize rebuilds the scaled buffer, which a Pad item does not show).
int BuildsOf(TShownBuffer::TKind kind, const TRebuildCounters& counters)
{
    switch (kind) {
    case TShownBuffer::Source: return counters.Source;
    case TShownBuffer::Rotated: return counters.Rotated;
    case TShownBuffer::Scaled: return counters.Scaled;
    case TShownBuffer::Mapped: return counters.Mapped;
    case TShownBuffer::None: break;
    }
    return -1;
}

// The file a source names, or why it names none.
QString LocalName(const QUrl& url, QString& error)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0)
        return QLatin1Char(':') + url.path();
    if (url.scheme().isEmpty())
        return url.path();
    error = QStringLiteral("%1: only file: and qrc: sources can be shown").arg(url.toString());
    return QString();
}

} // namespace

TurnedImage::TurnedImage(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

TurnedImage::~TurnedImage() = default;

bool TurnedImage::ensureEngine()
{
    if (m_engine)
        return m_control != nullptr;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    m_engine = std::make_unique<Widget>();
    m_control = m_engine->findChild<TVorlane*>();
    return m_control != nullptr;
}

void TurnedImage::applySettings()
{
    m_engine->setAngle(m_angle);
    m_engine->setColorKeyed(m_transparentKey);
    m_engine->setBlendColor(m_blendColor);
    m_engine->setCentered(true);  // as Image's default alignment
    m_engine->setFitMode(m_fillMode == Stretch             ? Widget::FitMode::Stretch
                         : m_fillMode == PreserveAspectFit ? Widget::FitMode::ShrinkToFit
                                                           : Widget::FitMode::None);
}

void TurnedImage::setSource(const QUrl& source)
{
    if (source == m_source)
        return;
    m_source = source;
    Q_EMIT sourceChanged(m_source);
    if (isComponentComplete())
        load();
}

void TurnedImage::setAngle(double degrees)
{
    if (!std::isfinite(degrees) || degrees == m_angle)
        return;
    m_angle = degrees;
    Q_EMIT angleChanged(m_angle);
    scheduleRebuild();
}

void TurnedImage::setFillMode(FillMode mode)
{
    if (mode != Stretch && mode != PreserveAspectFit && mode != Pad) {
        qWarning("TurnedImage: fillMode %d is not supported; use Image.Pad, Image.Stretch or "
                 "Image.PreserveAspectFit", int(mode));
        return;
    }
    if (mode == m_fillMode)
        return;
    m_fillMode = mode;
    Q_EMIT fillModeChanged(m_fillMode);
    scheduleRebuild();
}

void TurnedImage::setBlendColor(const QColor& color)
{
    QColor value = color.isValid() ? color.toRgb() : QColor(Qt::white);
    value.setAlpha(255);  // the rim fades to transparent whatever the colour's alpha
    if (value == m_blendColor)
        return;
    m_blendColor = value;
    Q_EMIT blendColorChanged(m_blendColor);
    scheduleRebuild();
}

void TurnedImage::setTransparentKey(bool keyed)
{
    if (keyed == m_transparentKey)
        return;
    m_transparentKey = keyed;
    Q_EMIT transparentKeyChanged(m_transparentKey);
    scheduleRebuild();
}

void TurnedImage::setAsynchronous(bool asynchronous)
{
    if (asynchronous == m_asynchronous)
        return;
    m_asynchronous = asynchronous;
    Q_EMIT asynchronousChanged(m_asynchronous);
}

void TurnedImage::componentComplete()
{
    QQuickItem::componentComplete();
    if (!m_source.isEmpty())
        load();
}

void TurnedImage::setStatus(Status status, const QString& error)
{
    const bool errorChanges = error != m_errorString;
    const bool statusChanges = status != m_status;
    m_errorString = error;
    m_status = status;
    if (errorChanges)
        Q_EMIT errorStringChanged(m_errorString);
    if (statusChanges)
        Q_EMIT statusChanged(m_status);
}

void TurnedImage::load()
{
    m_reading = nullptr;  // a read still under way is of no use now
    QString error;
    QString name;
    if (!m_source.isEmpty()) {
        QUrl url = m_source;
        if (url.isRelative()) {
            if (const QQmlContext* context = qmlContext(this))
                url = context->resolvedUrl(url);
        }
        name = LocalName(url, error);
    }
    if (!m_source.isEmpty() && error.isEmpty() && !ensureEngine())
        error = QStringLiteral("TurnedImage needs a QApplication (it builds its pictures with a "
                               "QWidget); create one instead of a QGuiApplication");
    if (!m_asynchronous || name.isEmpty() || !error.isEmpty()) {
        showPicture(error.isEmpty() ? PictureFile::read(name) : PictureFile(), error);
        return;
    }
    // Read off the GUI thread; what is shown stays until the new picture is ready.
    auto* reading = new QFutureWatcher<PictureFile>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading] {
        reading->deleteLater();
        if (reading != m_reading)
            return;
        m_reading = nullptr;
        // The read reports its failures as text; only running out of memory can throw, here.
        try {
            showPicture(reading->future().takeResult(), QString());
        } catch (const std::exception& e) {
            showPicture(PictureFile(), QString::fromUtf8(e.what()));
        }
    });
    m_reading = reading;
    reading->setFuture(QtConcurrent::run(&PictureFile::read, name));
    setProgress(0);
    setStatus(Loading, QString());
}

void TurnedImage::showPicture(PictureFile file, QString error)
{
    bool ok = error.isEmpty();
    if (m_engine && m_control) {
        applySettings();  // so the new picture is built once, with the settings it is shown with
        // A source that names no file still clears what was shown.
        ok = m_engine->load(ok ? std::move(file) : PictureFile()) && ok;
        if (error.isEmpty())
            error = m_engine->errorString();
    }
    const QSize size = ok && m_engine ? m_engine->image().size() : QSize(0, 0);
    if (size != m_sourceSize) {
        m_sourceSize = size;
        Q_EMIT sourceSizeChanged(m_sourceSize);
    }
    rebuild();
    const Status status = m_source.isEmpty() ? Null : ok ? Ready : Error;
    setProgress(status == Ready ? 1 : 0);
    setStatus(status, ok ? QString() : error);
    if (!ok)
        qWarning("TurnedImage: %s", qPrintable(error));
}

void TurnedImage::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged(m_progress);
}

void TurnedImage::scheduleRebuild()
{
    m_rebuildPending = true;
    if (m_rebuilding)
        return;  // the rebuild under way goes round once more
    if (window())
        polish();
    else
        rebuild();
}

void TurnedImage::updatePolish()
{
    if (m_rebuildPending)
        rebuild();
}

void TurnedImage::rebuild()
{
    // A new implicit size can resize the item, which asks for a rebuild from inside this one.
    if (m_rebuilding) {
        m_rebuildPending = true;
        return;
    }
    m_rebuilding = true;
    do {
        m_rebuildPending = false;
        rebuildOnce();
    } while (m_rebuildPending);
    m_rebuilding = false;
    update();
}

void TurnedImage::rebuildOnce()
{
    std::array<int, 2> key{-1, -1};
    const PixelBuffer* buffer = nullptr;
    QPoint place;
    if (!m_engine || !m_control) {
        setImplicitSize(0, 0);
    } else {
        applySettings();
        try {
            setImplicitSize(m_control->RotatedWidth(), m_control->RotatedHeight());
            const int cw = qMax(0, qRound(width()));
            const int ch = qMax(0, qRound(height()));
            // The engine is never shown, so it gets no resize event: its control is placed here.
            if (m_control->width() != cw || m_control->height() != ch)
                m_control->SetBounds(0, 0, cw, ch);
            // The buffer the control paints for these settings, where it paints it.
            const TShownBuffer shown = m_control->ShownBuffer();
            if (shown.Kind != TShownBuffer::None) {
                buffer = shown.Buffer;
                key = {int(shown.Kind), BuildsOf(shown.Kind, m_control->RebuildCounters())};
                place = QPoint(shown.X, shown.Y);
            }
        } catch (const std::exception& e) {
            qWarning("TurnedImage: turning the picture failed: %s", e.what());
            buffer = nullptr;
            key = {-1, -1};
        }
    }
    if (key != m_frameKey) {
        m_frameKey = key;
        m_frame = buffer ? BufferToPremultipliedImage(*buffer) : QImage();
        m_uploadPending = true;
    }
    m_framePos = place;
}

QSGNode* TurnedImage::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGSimpleTextureNode*>(oldNode);
    if (m_frame.isNull()) {
        delete node;
        m_uploadPending = true;  // a node made later needs the frame again
        return nullptr;
    }
    if (!node) {
        node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Nearest);
        m_uploadPending = true;
    }
    if (m_uploadPending) {
        node->setTexture(window()->createTextureFromImage(m_frame));
        m_uploadPending = false;
    }
    node->setRect(QRectF(m_framePos, m_frame.size()));
    return node;
}

void TurnedImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        scheduleRebuild();
}

void TurnedImage::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange && value.window && m_rebuildPending)
        polish();
    if (change == ItemSceneChange && !value.window)
        m_uploadPending = true;  // a new window needs a texture of its own
}

} // namespace Vorlane
