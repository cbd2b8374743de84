#include "Widget.h"

#include "BufferImage.h"
#include "PelkVorlane2.h"
#include "PictureFilePrivate.h"
#include "RasterImage.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>
#include <exception>
#include <limits>

namespace Vorlane {

class WidgetPrivate
{
public:
    explicit WidgetPrivate(Widget* widget) : q(widget), control(new TVorlane(widget)) {}

    // Every call into the control goes through here: the widget's callers are Qt code, so an
    // error becomes a warning and a return value, never an exception through Qt's frames.
    template <typename Step>
    bool Guarded(const char* what, Step&& step) noexcept
    {
        try {
            step();
            return true;
        } catch (const std::exception& e) {
            qWarning("Vorlane::Widget: %s failed: %s", what, e.what());
        } catch (...) {
            qWarning("Vorlane::Widget: %s failed", what);
        }
        return false;
    }

    // The colour the parent paints beneath the widget, as far as the palette tells it.
    QColor PaletteBlendColor() const
    {
        const QWidget* beneath = q->parentWidget() ? q->parentWidget() : q;
        return beneath->palette().color(beneath->backgroundRole());
    }
    QColor EffectiveBlendColor() const { return blendColor.isValid() ? blendColor : PaletteBlendColor(); }

    // Gives the control the colour in use; true when it changed.
    bool ApplyBlendColor()
    {
        const QColor color = EffectiveBlendColor();
        const TColor value = FromQColor(color.toRgb());
        if (control->BlendColor() == value)
            return false;
        Guarded("setting the blend colour", [&] { control->SetBlendColor(value); });
        return true;
    }

    void ShowImage(const QImage& image)
    {
        Guarded("setting the picture", [&] {
            if (image.isNull()) {
                control->SetPicture(nullptr);
                return;
            }
            TRasterImage raster;
            raster.SetImage(image);
            control->Picture()->SetGraphic(&raster);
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

    // Shows what a read gave; on failure the control shows nothing and error says why. Taken
    // over, the picture is not copied: a copy of a vector picture would parse it again.
    bool Show(const PictureFile& file, bool take, QString& error)
    {
        error = file.errorString();
        PictureFilePrivate* read = file.d.get();
        if (error.isEmpty() && read && read->picture) {
            // Building the turned picture may fail too (memory, the budget): that is a failed
            // load, in the words a load gives.
            try {
                if (take)
                    control->Picture()->TakeGraphic(*read->picture);
                else
                    control->Picture()->Assign(read->picture.get());
                return true;
            } catch (const std::exception& e) {
                error = QStringLiteral("%1: %2").arg(read->fileName, QString::fromUtf8(e.what()));
            } catch (...) {
                error = QStringLiteral("%1: the picture could not be read").arg(read->fileName);
            }
        }
        ShowImage(error.isEmpty() && read ? read->image : QImage());
        return error.isEmpty();
    }

    // The control fills the widget unless it sizes itself.
    void PlaceControl()
    {
        Guarded("placing the picture", [&] { control->SetBounds(0, 0, q->width(), q->height()); });
    }

    Widget* q;
    TVorlane* control;  // a child, so Qt deletes it with the widget
    QImage image;       // as given through setImage or setPixmap
    QString source;
    QColor blendColor;  // invalid: follow the palette
    Widget::FitMode fitMode = Widget::FitMode::None;
    Widget::Mapping mapping;
    QString errorString;
};

namespace {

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
    // The widget itself draws nothing: the control paints the picture over what lies beneath.
    d->control->setAttribute(Qt::WA_TransparentForMouseEvents);
    d->control->installEventFilter(this);
    d->ApplyBlendColor();
    resize(d->control->size());
}

Widget::~Widget()
{
    // The control's mapping handler reaches into d, so the control goes first.
    delete d->control;
}

double Widget::angle() const
{
    return d->control->RotationAngle();
}

QImage Widget::image() const
{
    if (!d->image.isNull() || d->source.isEmpty())
        return d->image;
    TGraphic* graphic = d->control->Picture()->Graphic();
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
    return d->control->Center();
}

Widget::FitMode Widget::fitMode() const
{
    return d->fitMode;
}

bool Widget::isColorKeyed() const
{
    return d->control->Transparent();
}

bool Widget::autoSize() const
{
    return d->control->AutoSize();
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
    if (!std::isfinite(degrees) || degrees == angle())
        return;
    d->Guarded("turning the picture", [&] { d->control->SetRotationAngle(degrees); });
    if (autoSize())
        updateGeometry();  // only the turned size follows the angle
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
    if (d->blendColor.isValid())
        d->blendColor.setAlpha(255);  // the rim fades to transparent whatever the colour's alpha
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
    d->Guarded("centring the picture", [&] { d->control->SetCenter(centered); });
    Q_EMIT centeredChanged(centered);
}

void Widget::setFitMode(FitMode mode)
{
    if (mode == d->fitMode)
        return;
    d->fitMode = mode;
    d->Guarded("fitting the picture", [&] {
        d->control->SetStretch(mode == FitMode::Stretch);
        d->control->SetProportional(mode == FitMode::ShrinkToFit);
    });
    Q_EMIT fitModeChanged(mode);
}

void Widget::setColorKeyed(bool keyed)
{
    if (keyed == isColorKeyed())
        return;
    d->Guarded("keying the picture", [&] { d->control->SetTransparent(keyed); });
    Q_EMIT colorKeyedChanged(keyed);
}

void Widget::setAutoSize(bool autoSize)
{
    if (autoSize == this->autoSize())
        return;
    setSizePolicy(autoSize ? QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed)
                           : QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    d->Guarded("sizing the picture", [&] { d->control->SetAutoSize(autoSize); });
    if (!autoSize)
        d->PlaceControl();
    updateGeometry();
    Q_EMIT autoSizeChanged(autoSize);
}

void Widget::setMapping(Mapping mapping)
{
    d->mapping = std::move(mapping);
    d->Guarded("mapping the picture", [&] {
        if (!d->mapping) {
            d->control->OnCustomMapping = nullptr;
            d->control->SetCustomMapping(false);
            return;
        }
        d->control->OnCustomMapping = [this](TObject*, uint16_t u, uint16_t v, float& x, float& y) {
            try {
                d->mapping(u, v, x, y);
            } catch (...) {
                x = y = std::numeric_limits<float>::quiet_NaN();
            }
        };
        // A new handler maps nothing until the next change, so a mapping already on rebuilds.
        if (d->control->CustomMapping())
            d->control->ApplyChange(d->control);
        else
            d->control->SetCustomMapping(true);
    });
}

QImage Widget::turnedImage() const
{
    const PixelBuffer& rotated = d->control->RotatedBuffer();
    // At angle 0 there is no rotated buffer: the source is the turned picture.
    return BufferToImage(rotated.IsEmpty() ? d->control->SourceBuffer() : rotated)
        .convertToFormat(QImage::Format_ARGB32);
}

void Widget::renderOver(QImage& target, const QPoint& offset)
{
    if (target.isNull())
        return;
    if (target.format() != QImage::Format_RGB32)
        target = target.convertToFormat(QImage::Format_RGB32);
    // The control reads what lies beneath from the image it is drawn into.
    d->Guarded("rendering the picture", [&] { render(&target, offset, QRegion(), DrawChildren); });
}

QSize Widget::sizeHint() const
{
    const TGraphic* graphic = d->control->Picture()->Graphic();
    QSize hint(105, 105);  // the size of a new control
    if (graphic && !graphic->Empty())
        d->Guarded("sizing the picture", [&] { hint = d->control->sizeHint(); });
    return hint;
}

void Widget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d->PlaceControl();
}

void Widget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) {
        if (!d->blendColor.isValid() && d->ApplyBlendColor())
            Q_EMIT blendColorChanged(blendColor());
    }
}

bool Widget::eventFilter(QObject* watched, QEvent* event)
{
    // With autoSize the control takes the turned size, and the widget follows it.
    if (watched == d->control && event->type() == QEvent::Resize && autoSize() && d->control->size() != size()) {
        updateGeometry();
        resize(d->control->size());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Vorlane
