#pragma once

#include "Color.h"
#include "Component.h"
#include "Control.h"

#include <QLabel>

namespace Vorlane {

// A line of text on a form. OnClick fires for a press and release of the left button on it.
// With AutoSize on (the default) the label takes the size of its text whenever its caption or font
// changes, keeping its top-left corner; while its form description is read it waits for Loaded, so
// the order of the properties there does not matter. With AutoSize off it keeps its bounds.
class TLabel : public QLabel, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(int FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(qlonglong Tag READ TagValue WRITE SetTagValue)

public:
    explicit TLabel(QWidget* parent = nullptr);
    ~TLabel() override;

    bool AutoSize() const { return FAutoSize; }
    // Turning it on sizes the label to its text at once.
    void SetAutoSize(bool value);
    QString Caption() const { return text(); }
    void SetCaption(const QString& value);
    // The background; clNone (the default) lets the parent show through.
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool value) { setEnabled(value); }
    QFont Font() const { return font(); }
    void SetFont(const QFont& value) { setFont(value); }
    // The colour of the text, as given (a system colour stays one); clWindowText until set. It is
    // the palette's WindowText and Text for the active and inactive states: a disabled label is
    // drawn in the style's disabled colour, as any other. clNone and clDefault name no colour and
    // are refused.
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor value);

    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;
    void Loaded() override;

    TNotifyEvent OnClick;

protected:
    // With AutoSize on and not loading, resizes the label to its text.
    virtual void AdjustBounds();
    virtual void Click();
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    qlonglong TagValue() const { return Tag(); }
    void SetTagValue(qlonglong value) { SetTag(static_cast<intptr_t>(value)); }

    bool FAutoSize = true;
    TColor FColor = clNone;
    TColor FFontColor = clWindowText;
    TCursor FCursor = crDefault;
    bool FPressed = false;
};

} // namespace Vorlane
