#include "Widget.h"

#include "BufferImage.h"
#include "Canvas.h"
#include "Color.h"
#include "Exception.h"
#include "GraphicControl.h"
#include "PelkVorlane2.h"
#include "PictureFilePrivate.h"
#include "RasterImage.h"
#include "Rotation.h"
#include "TurnEngine.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>

#include <cmath>
#include <exception>
#include <limits>

namespace Vorlane {

class WidgetPrivate
{
public:
    explicit WidgetPrivate(Widget* widget) : q(widget) {}

    // Every call into the engine goes through here: the widget's callers are Qt code, so an
    // error becomes a warning and a return value, never an exception through Qt's frames.
    template <typename Step> bool Guarded(const char* what, Step&& step) noexcept
    {
        try {
            step();
            return true;
        } catch (...) {
            qWarning("Vorlane::Widget: %s failed: %s", what, qPrintable(ExceptionMessage(std::current_exception())));
        }
        return false;
    }

    // The widget's own background, where it paints one (its own style sheet, autoFillBackground),
    // lies beneath the picture; otherwise the parent's.
    QColor PaletteBlendColor() const
    {
        const QColor styled = OwnStyledBackground();
        if (styled.isValid())
            return styled;
        const QWidget* beneath = q->parentWidget() && !q->autoFillBackground() ? q->parentWidget() : q;
        return beneath->palette().color(beneath->backgroundRole());
    }

    // What the widget's own style sheet paints at its middle, when it paints an opaque colour
    // there (a style without a sheet paints nothing): a sheet need not pass its background on to
    // the palette, and a selector on another widget's sheet may style this one.
    QColor OwnStyledBackground() const
    {
        if (q->width() <= 0 || q->height() <= 0)
            return QColor();
        QImage sample(1, 1, QImage::Format_ARGB32_Premultiplied);
        sample.fill(Qt::transparent);
        {
            QPainter painter(&sample);
            painter.translate(-(q->width() / 2), -(q->height() / 2));
            QStyleOption option;
            option.initFrom(q);
            q->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, q);
        }
        const QColor colour = QColor::fromRgba(sample.pixel(0, 0));
        return colour.alpha() == 255 ? colour : QColor();
    }
    QColor EffectiveBlendColor() const { return blendColor.isValid() ? blendColor : PaletteBlendColor(); }

    // Gives the engine the colour in use and rebuilds; true when it changed. A transparent colour
    // of one's own asks for premultiplied rims, whose colour is the picture's alone.
    bool ApplyBlendColor()
    {
        const TColor value = FromQColor(EffectiveBlendColor().toRgb());
        const bool premultiplied = blendColor.isValid() && blendColor.alpha() == 0;
        if (engine.BlendColor() == value && engine.PremultipliedRims() == premultiplied)
            return false;
        engine.SetBlendColor(value);
        engine.SetPremultipliedRims(premultiplied);
        Changed(TurnEngine::WholePicture);
        return true;
    }

    // A style sheet reaches the palette beneath when the parent is polished, which may be after
    // the widget's last palette event (a sheet on the window, a selector): so what is about to be
    // painted or read is checked against the colour beneath first. No repaint: one is under way.
    void FollowBeneath()
    {
        if (blendColor.isValid())
            return;
        const TColor value = FromQColor(PaletteBlendColor().toRgb());
        if (engine.BlendColor() == value)
            return;
        engine.SetBlendColor(value);
        engine.MarkStale(TurnEngine::WholePicture);
        Q_EMIT q->blendColorChanged(q->blendColor());
    }

    // In a window with a translucent background where nothing of the widget's parents paints
    // beneath it, what lies beneath has alpha of its own, which an opaque composition would lose.
    bool OverTranslucentWindow() const
    {
        const QWidget* window = q->window();
        if (window == q || !window->testAttribute(Qt::WA_TranslucentBackground))
            return false;
        for (const QWidget* w = q->parentWidget(); w && w != window; w = w->parentWidget())
            if (w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent)
                || w->testAttribute(Qt::WA_StyledBackground))
                return false;
        return true;
    }

    // Under right-to-left layout a picture that is not centred sits at the right, as QLabel
    // mirrors its alignment: how far the engine's client area moves right for that.
    int MirrorShift()
    {
        if (q->layoutDirection() != Qt::RightToLeft || engine.Center() || engine.CustomMapping())
            return 0;
        const bool scaled = engine.ScaledBufferWanted(engine.RotatedWidth(), engine.RotatedHeight());
        const int shown = scaled ? engine.DisplayWidth() : engine.RotatedWidth();
        return shown > 0 ? q->width() - shown : 0;
    }

    // There the shown buffer is laid over what lies beneath by the painter, premultiplied, so
    // alpha stays 0 where nothing of the picture lies and the window shows through; a disabled
    // widget lays it over greyed by the style, as QLabel greys its pixmap. The buffer is built
    // whole here: these paths are for the rarer states.
    void PaintLaidOver(QPainter& painter, int shift, bool greyed)
    {
        engine.DemandedTurnedBuffer();
        TShownBuffer shown = engine.ShownBuffer();
        if (shown.Buffer && shown.Buffer->IsEmpty()) {
            if (shown.Kind == TShownBuffer::Scaled)
                engine.BuildScaledBuffer();
            else if (shown.Kind == TShownBuffer::Mapped)
                engine.BuildMappedBuffer();
            shown = engine.ShownBuffer();
        }
        if (shown.Kind == TShownBuffer::Nothing || !shown.Buffer || shown.Buffer->IsEmpty())
            return;
        QImage pixels = BufferToPremultipliedImage(*shown.Buffer);
        if (greyed) {
            QStyleOption option;
            option.initFrom(q);
            pixels = q->style()->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(pixels), &option).toImage();
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QPoint(shown.X + shift, shown.Y), pixels);
    }

    bool HasPicture() const
    {
        const TGraphic* graphic = engine.Picture()->Graphic();
        return graphic && !graphic->Empty();
    }

    // The one step of every change: with autoSize the widget first takes the turned size (a
    // mapping fills whatever size the widget has); then the engine is told what the change
    // outdated, and the widget is painted again. Nothing is turned until the paint (or a read)
    // asks for it, so several changes before a paint cost one turn, and a hidden widget none.
    void Changed(TurnEngine::TStaleness what)
    {
        engine.MarkStale(what);
        Guarded("sizing the picture", [&] {
            if (autoSize && !engine.CustomMapping()) {
                const int rw = engine.RotatedWidth();
                const int rh = engine.RotatedHeight();
                if (rw != 0 && rh != 0 && q->size() != QSize(rw, rh)) {
                    q->updateGeometry();
                    q->resize(rw, rh);
                }
            }
        });
        Resized();
        q->updateGeometry();
        q->update();
    }

    // A new size outdates only where and how large the turned picture is shown.
    void Resized()
    {
        if (engine.ClientWidth() == q->width() && engine.ClientHeight() == q->height())
            return;
        engine.SetClientSize(q->width(), q->height());
        engine.MarkStale(TurnEngine::ShownOnly);
    }

    // Puts a graphic into the engine's picture and captures it at once, so a picture that cannot
    // be captured (memory, the budget) is a failed load; the turn waits for the paint.
    template <typename Put> void PutPicture(Put&& put)
    {
        put(*engine.Picture());
        Changed(TurnEngine::WholePicture);
        engine.DemandSource();
    }

    // A picture of a device pixel ratio other than 1 (a @2x pixmap) is worked with at its logical
    // size, as QLabel shows it: the buffers, sizeHint, autoSize and turnedImage() all count
    // logical pixels, the ones the engine places. Its extra pixels are averaged down.
    static QImage LogicalImage(const QImage& image)
    {
        if (image.devicePixelRatio() == 1.0)
            return image;
        const QSize logical = image.deviceIndependentSize().toSize().expandedTo(QSize(1, 1));
        QImage scaled = image.scaled(logical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(1.0);
        return scaled;
    }

    void ShowImage(const QImage& image)
    {
        Guarded("setting the picture", [&] {
            PutPicture([&](TPicture& picture) {
                if (image.isNull()) {
                    picture.Assign(nullptr);
                    return;
                }
                TRasterImage raster;
                raster.SetImage(LogicalImage(image));
                picture.SetGraphic(&raster);
            });
        });
    }

    // Shows what a read gave, and says so; may take the picture over when no one else holds it.
    bool Load(const PictureFile& file, bool mayTake)
    {
        const bool sourceChanges = file.fileName() != source;
        image = QImage();
        source = file.fileName();
        QString error;
        const bool ok = Show(file, mayTake && file.d.use_count() == 1, error);
        errorString = error;
        q->updateGeometry();
        if (sourceChanges)
            Q_EMIT q->sourceChanged(source);
        Q_EMIT q->imageChanged();
        Q_EMIT q->pixmapChanged();
        if (!ok)
            Q_EMIT q->loadFailed(error);
        return ok;
    }

    // Shows what a read gave; on failure the widget shows nothing and error says why. Taken
    // over, the picture is not copied: a copy of a vector picture would parse it again.
    bool Show(const PictureFile& file, bool take, QString& error)
    {
        error = file.errorString();
        PictureFilePrivate* read = file.d.get();
        if (error.isEmpty() && read && read->picture) {
            // Building the turned picture may fail too (memory, the budget): that is a failed
            // load, in the words a load gives.
            try {
                PutPicture([&](TPicture& picture) {
                    if (take)
                        picture.TakeGraphic(*read->picture);
                    else
                        picture.Assign(read->picture.get());
                });
                return true;
            } catch (...) {
                error = Widget::tr("%1: %2").arg(read->fileName, ExceptionMessage(std::current_exception()));
            }
        }
        ShowImage(error.isEmpty() && read ? read->image : QImage());
        return error.isEmpty();
    }

    Widget* q;
    TurnEngine engine;
    double angle = 0; // as written: clockwise, where the engine turns counter-clockwise
    QImage image;     // as given through setImage or setPixmap
    QString source;
    QColor blendColor; // invalid: follow the colour beneath
    Widget::FillMode fillMode = Widget::Pad;
    Widget::Mapping mapping;
    QString errorString;
    bool autoSize = false;
    QSizePolicy policyBeforeAutoSize;
};

namespace {

// Screen readers hear a picture, as for a QLabel showing a pixmap.
QAccessibleInterface* AccessibleWidget(const QString& className, QObject* object)
{
    if (className == QLatin1String("Vorlane::Widget") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    return nullptr;
}

// What a graphic of another kind than a raster image looks like at its own size.
QImage DrawnGraphic(TGraphic& graphic)
{
    QImage image(graphic.Width(), graphic.Height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    graphic.Draw(painter, image.rect());
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

Widget::Widget(QWidget* parent) : QWidget(parent), d(std::make_unique<WidgetPrivate>(this))
{
    static const bool accessibleInstalled = (QAccessible::installFactory(&AccessibleWidget), true);
    Q_UNUSED(accessibleInstalled);
    resize(NewControlSide, NewControlSide);
    // About the pixel centres, quarter and half turns move every pixel whole, as
    // QImage::transformed does; TVorlane keeps its own centres.
    d->engine.SetCentres(TurnCentres::PixelCentres);
    d->ApplyBlendColor();
}

Widget::~Widget() = default;

double Widget::angle() const
{
    return d->angle;
}

QImage Widget::image() const
{
    if (!d->image.isNull() || d->source.isEmpty())
        return d->image;
    TGraphic* graphic = d->engine.Picture()->Graphic();
    if (!graphic || graphic->Empty())
        return QImage();
    if (auto* raster = dynamic_cast<TRasterImage*>(graphic))
        return raster->Image();
    QImage drawn;
    d->Guarded("drawing the picture", [&] { drawn = DrawnGraphic(*graphic); });
    return drawn;
}

QPixmap Widget::pixmap() const
{
    return QPixmap::fromImage(image());
}

QString Widget::source() const
{
    return d->source;
}

QColor Widget::blendColor() const
{
    return d->EffectiveBlendColor();
}

bool Widget::isCentered() const
{
    return d->engine.Center();
}

Widget::FillMode Widget::fillMode() const
{
    return d->fillMode;
}

bool Widget::isColorKeyed() const
{
    return d->engine.Transparent();
}

bool Widget::autoSize() const
{
    return d->autoSize;
}

QString Widget::errorString() const
{
    return d->errorString;
}

bool Widget::hasMapping() const
{
    return static_cast<bool>(d->mapping);
}

void Widget::setAngle(double degrees)
{
    if (!std::isfinite(degrees) || degrees == d->angle)
        return;
    d->angle = degrees;
    // Qt turns clockwise on screen (QTransform::rotate, QQuickItem::rotation); the engine, as
    // TVorlane, counter-clockwise.
    d->engine.SetRotationAngle(-degrees);
    d->Changed(TurnEngine::TurnedPicture);
    Q_EMIT angleChanged(angle());
}

void Widget::setAngle(int degrees)
{
    setAngle(double(degrees));
}

void Widget::setImage(const QImage& image)
{
    const bool hadSource = !d->source.isEmpty();
    d->image = image;
    d->source.clear();
    d->errorString.clear();
    d->ShowImage(image);
    updateGeometry();
    if (hadSource)
        Q_EMIT sourceChanged(d->source);
    Q_EMIT imageChanged();
    Q_EMIT pixmapChanged();
}

void Widget::setPixmap(const QPixmap& pixmap)
{
    setImage(pixmap.toImage());
}

bool Widget::load(const QString& fileName)
{
    return load(PictureFile::read(fileName));
}

bool Widget::load(const PictureFile& file)
{
    return d->Load(file, false);
}

bool Widget::load(PictureFile&& file)
{
    return d->Load(file, true);
}

void Widget::setSource(const QString& source)
{
    // An empty source, as a form or a binding writes it, clears the picture.
    if (source.isEmpty()) {
        clear();
        return;
    }
    if (!load(source))
        qWarning("Vorlane::Widget: %s", qPrintable(d->errorString));
}

void Widget::clear()
{
    setImage(QImage());
}

void Widget::setBlendColor(const QColor& color)
{
    const QColor before = blendColor();
    d->blendColor = color.isValid() ? color.toRgb() : QColor();
    // The rim fades to transparent whatever the colour's alpha; only a fully transparent colour
    // means something of its own (premultiplied rims), and any one of them means the same.
    if (d->blendColor.isValid())
        d->blendColor = d->blendColor.alpha() == 0 ? QColor(Qt::transparent) : QColor(d->blendColor.rgb());
    d->ApplyBlendColor();
    if (blendColor() != before)
        Q_EMIT blendColorChanged(blendColor());
}

void Widget::resetBlendColor()
{
    setBlendColor(QColor());
}

void Widget::setCentered(bool centered)
{
    if (centered == isCentered())
        return;
    d->engine.SetCenter(centered);
    d->Changed(TurnEngine::ShownOnly);
    Q_EMIT centeredChanged(centered);
}

void Widget::setFillMode(FillMode mode)
{
    if (mode != Stretch && mode != PreserveAspectFit && mode != Pad) {
        qWarning("Vorlane::Widget: fillMode %d is not supported; use Pad, Stretch or PreserveAspectFit", int(mode));
        return;
    }
    if (mode == d->fillMode)
        return;
    d->fillMode = mode;
    d->engine.SetStretch(mode == Stretch);
    d->engine.SetProportional(mode == PreserveAspectFit);
    d->Changed(TurnEngine::ShownOnly);
    Q_EMIT fillModeChanged(mode);
}

void Widget::setColorKeyed(bool keyed)
{
    if (keyed == isColorKeyed())
        return;
    d->engine.SetTransparent(keyed);
    d->Changed(TurnEngine::WholePicture);
    Q_EMIT colorKeyedChanged(keyed);
}

void Widget::setAutoSize(bool autoSize)
{
    if (autoSize == d->autoSize)
        return;
    // The program's own policy comes back when the widget stops sizing itself.
    if (autoSize) {
        d->policyBeforeAutoSize = sizePolicy();
        setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    } else {
        setSizePolicy(d->policyBeforeAutoSize);
    }
    d->autoSize = autoSize;
    d->Changed(TurnEngine::ShownOnly);
    Q_EMIT autoSizeChanged(autoSize);
}

void Widget::setMapping(Mapping mapping)
{
    d->mapping = std::move(mapping);
    if (!d->mapping) {
        d->engine.SetMapping(nullptr);
        d->engine.SetCustomMapping(false);
    } else {
        d->engine.SetMapping([this](uint16_t u, uint16_t v, float& x, float& y) {
            try {
                d->mapping(u, v, x, y);
            } catch (...) {
                x = y = std::numeric_limits<float>::quiet_NaN();
            }
        });
        d->engine.SetCustomMapping(true);
    }
    d->Changed(TurnEngine::ShownOnly);
}

QImage Widget::turnedImage() const
{
    QImage turned;
    d->Guarded("turning the picture", [&] {
        d->FollowBeneath();
        turned = BufferToImage(d->engine.DemandedTurnedBuffer()).convertToFormat(QImage::Format_ARGB32);
    });
    return turned;
}

void Widget::renderOver(QImage& target, const QPoint& offset)
{
    if (target.isNull())
        return;
    if (target.format() != QImage::Format_RGB32)
        target = target.convertToFormat(QImage::Format_RGB32);
    // The widget reads what lies beneath from the image it is drawn into.
    d->Guarded("rendering the picture", [&] { render(&target, offset, QRegion(), DrawChildren); });
}

QSize Widget::sizeHint() const
{
    QSize hint(NewControlSide, NewControlSide); // the size of a new widget
    if (!d->HasPicture())
        return hint;
    d->Guarded("sizing the picture", [&] {
        int w = 0;
        int h = 0;
        hint = d->engine.LayoutSize(d->autoSize, w, h) ? QSize(w, h) : size();
    });
    return hint;
}

void Widget::paintEvent(QPaintEvent*)
{
    d->Guarded("painting the picture", [&] {
        d->Resized();
        d->FollowBeneath();
        QPainter painter(this);
        // The widget's own style sheet background and border, beneath the picture.
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
        const int shift = d->MirrorShift();
        if (!isEnabled() || d->OverTranslucentWindow()) {
            d->PaintLaidOver(painter, shift, !isEnabled());
            return;
        }
        TCanvas canvas;
        canvas.Attach(&painter, rect().translated(shift, 0));
        canvas.BackgroundReader
            = [this, shift](const QRect& r) { return RenderBeneath(*this, r.translated(shift, 0)); };
        d->engine.PaintDemanded(canvas);
        canvas.Detach();
    });
}

void Widget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->Resized();
}

void Widget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange)
        update();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange
        || event->type() == QEvent::StyleChange) {
        if (!d->blendColor.isValid() && d->ApplyBlendColor())
            Q_EMIT blendColorChanged(blendColor());
    }
}

} // namespace Vorlane
