#pragma once

// Vorlane::Widget: a picture turned by any angle, for Qt programs.
//
// It drives the engine TVorlane drives, with the same resampler, alpha recovery and rim, and
// speaks Qt: camelCase properties with change signals and slot setters, QImage, QPixmap and QColor
// at its surface, errors as return values and signals, and Qt's conventions of a turn (clockwise,
// about the pixel centres; see angle()). Nothing it does throws.
//
//     auto* view = new Vorlane::Widget;
//     view->setImage(QImage(":/art.png"));
//     view->setCentered(true);
//     view->setAngle(30);  // degrees, clockwise as in the rest of Qt
//
// The colour the rim fades toward (blendColor): the resampler fades the edge of the turned
// picture, and the edges of its transparent parts, toward this colour while their alpha falls to
// 0. Composed over a background of that same colour the fade is invisible; over another colour
// the rim shows a thin tint of it. So by default the widget takes the colour its parent paints
// beneath it (the window colour of its palette), and follows it when the palette changes. Set a
// colour of your own when what lies beneath is not one flat colour: the colour of the
// background near the picture's rim, or the colour of the picture's own edge, which keeps the
// rim free of any foreign tint. Qt::transparent (any colour of alpha 0) resamples in premultiplied
// form instead: the rim fades to transparent with no colour of its own, so it composes over any
// background, a gradient or a picture included, with no tint. A colour's alpha otherwise counts
// for nothing. resetBlendColor() goes back to following what lies beneath: the widget's own style
// sheet background where it draws one, else the parent's (style sheets included).

#include "VorlaneExport.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Vorlane {

class PictureFile;
class WidgetPrivate;

class VORLANE_EXPORT Widget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double angle READ angle WRITE setAngle NOTIFY angleChanged)
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged DESIGNABLE false)
    Q_PROPERTY(QPixmap pixmap READ pixmap WRITE setPixmap NOTIFY pixmapChanged)
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor blendColor READ blendColor WRITE setBlendColor RESET resetBlendColor NOTIFY blendColorChanged)
    Q_PROPERTY(bool centered READ isCentered WRITE setCentered NOTIFY centeredChanged)
    Q_PROPERTY(FillMode fillMode READ fillMode WRITE setFillMode NOTIFY fillModeChanged)
    Q_PROPERTY(bool colorKeyed READ isColorKeyed WRITE setColorKeyed NOTIFY colorKeyedChanged)
    Q_PROPERTY(bool autoSize READ autoSize WRITE setAutoSize NOTIFY autoSizeChanged)

public:
    // How the turned picture meets the widget's size: Qt Quick's Image words and values, unscoped
    // so that uic spells a form's value as Vorlane::Widget::Pad. Values Image has beyond these
    // are refused (with a warning) and leave the mode as it was.
    enum FillMode {
        Stretch = 0,           // scaled to fill the widget
        PreserveAspectFit = 1, // shrunk to fit when it is larger, keeping its aspect ratio; never enlarged
        Pad = 6                // shown at its own turned size, clipped by the widget
    };
    Q_ENUM(FillMode)

    // For every pixel (column, row) of the widget, from the top-left: x and y arrive holding the
    // picture point a plain stretch of the picture over the widget would show, and leave holding
    // the point to show. A value that is not a number leaves the pixel transparent, as does a
    // mapping that throws.
    using Mapping = std::function<void(int column, int row, float& x, float& y)>;

    explicit Widget(QWidget* parent = nullptr);
    ~Widget() override;

    // Degrees, clockwise on screen as everywhere in Qt (QTransform::rotate, QPainter::rotate,
    // QQuickItem::rotation), kept as written (405 reads back as 405 and shows as 45). The turn is
    // about the picture's pixel centres, so at every multiple of 90 the turned picture is the
    // picture's own pixels, as QImage::transformed gives them.
    double angle() const;
    // The picture as it was given; a null image when there is none.
    QImage image() const;
    QPixmap pixmap() const;
    // The path or ":/resource" the picture was loaded from; empty for one given in memory.
    QString source() const;
    // The colour in use: the one set, or while none is set the colour beneath (see above).
    QColor blendColor() const;
    bool isCentered() const;
    FillMode fillMode() const;
    // Pixels of the colour of the picture's bottom-left pixel let the background through (a
    // picture with an alpha channel, an icon or a vector picture keeps its own transparency).
    bool isColorKeyed() const;
    // The widget takes the turned picture's size (and a fixed size policy); off, it takes what
    // its layout gives it, with the size policy it had before.
    bool autoSize() const;

    // Loads a picture file or resource; the format is told from the content where the name does
    // not tell it. On failure (an empty name among them): false, errorString() says why,
    // loadFailed() is emitted and the widget shows no picture.
    bool load(const QString& fileName);
    // Shows a picture read beforehand, on any thread, by PictureFile::read (see PictureFile.h):
    // what load(file.fileName()) does, without reading the file again.
    bool load(const PictureFile& file);
    // The same; when no other copy of file holds what was read, the picture is taken over instead
    // of copied (a copy of a vector picture is parsed again). load(fileName) goes this way.
    bool load(PictureFile&& file);
    // Why the last load failed; empty after a load that worked.
    QString errorString() const;

    // A callable sets the widget into mapping mode (one line: setMapping([](int u, int v,
    // float& x, float& y) { ... })); an empty one leaves it.
    void setMapping(Mapping mapping);
    bool hasMapping() const;

    // The turned picture at its own turned size: straight (not premultiplied) alpha, top row
    // first, Format_ARGB32. A null image when there is nothing to show, or when the turned
    // picture could not be had (over the memory budget).
    QImage turnedImage() const;
    // Composes what the widget shows over target, with the widget's top-left at offset: what
    // target holds there is what lies beneath. target becomes Format_RGB32 if it is not.
    void renderOver(QImage& target, const QPoint& offset = QPoint());

    // With autoSize: the turned size. Otherwise the square that holds the picture at every
    // angle, so a layout does not change as the picture turns. Without a picture: 105 x 105.
    QSize sizeHint() const override;

public Q_SLOTS:
    // A value that is not finite is ignored.
    void setAngle(double degrees);
    // For a QSlider or QDial, whose values are int: connect(slider, SIGNAL(valueChanged(int)),
    // view, SLOT(setAngle(int))) or a connection made in Designer. A function-pointer connect
    // names the overload: qOverload<int>(&Vorlane::Widget::setAngle).
    void setAngle(int degrees);
    void setImage(const QImage& image);
    void setPixmap(const QPixmap& pixmap);
    // Loads like load(); a failure also goes to qWarning, since a form or a binding that sets a
    // path has no return value to read. An empty source clears the picture.
    void setSource(const QString& source);
    // An invalid colour does the same as resetBlendColor().
    void setBlendColor(const QColor& color);
    void resetBlendColor();
    void setCentered(bool centered);
    void setFillMode(Vorlane::Widget::FillMode mode);
    void setColorKeyed(bool keyed);
    void setAutoSize(bool autoSize);
    // Shows nothing.
    void clear();

Q_SIGNALS:
    void angleChanged(double degrees);
    void imageChanged();
    void pixmapChanged();
    void sourceChanged(const QString& source);
    void blendColorChanged(const QColor& color);
    void centeredChanged(bool centered);
    void fillModeChanged(Vorlane::Widget::FillMode mode);
    void colorKeyedChanged(bool keyed);
    void autoSizeChanged(bool autoSize);
    // A picture could not be loaded; errorString() holds the same text.
    void loadFailed(const QString& errorString);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Q_DISABLE_COPY(Widget)
    friend class WidgetPrivate;
    std::unique_ptr<WidgetPrivate> d;
};

} // namespace Vorlane
