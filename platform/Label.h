/*
 * Declares a text label that offers Qt's label under component-style property names, so that its
 * caption, colours and events can be set by name. Most accessors forward straight to QLabel, while
 * colour and cursor are also kept in fields so that they read back as they were set.
 */
#pragma once

#include "Color.h"
#include "Component.h"
#include "Control.h"

#include <QLabel>

// A line of text on a form. OnClick fires for a press and release of the left button on it.
class TLabel : public QLabel, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Cursor READ Cursor WRITE SetCursor)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QFont Font READ Font WRITE SetFont)
    Q_PROPERTY(qlonglong Tag READ TagValue WRITE SetTagValue)

public:
    explicit TLabel(QWidget* parent = nullptr);
    ~TLabel() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString& value) { setText(value); }
    // The background; clNone (the default) lets the parent show through.
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    // Tells whether this label itself was disabled; isEnabled() would also be false when only a
    // parent is.
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool value) { setEnabled(value); }
    QFont Font() const { return font(); }
    void SetFont(const QFont& value) { setFont(value); }

    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;

    // Called by Click with the label as sender; may be left empty.
    TNotifyEvent OnClick;

protected:
    virtual void Click();
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    qlonglong TagValue() const { return Tag(); }
    void SetTagValue(qlonglong value) { SetTag(static_cast<intptr_t>(value)); }

    TColor FColor = clNone;
    TCursor FCursor = crDefault;
    // True from a left press on the label until its release; a release without it goes to QLabel.
    bool FPressed = false;
};
