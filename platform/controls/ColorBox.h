#pragma once

#include "Color.h"
#include "ColorNames.h"
#include "Component.h"
#include "Control.h"

#include <QComboBox>

namespace Vorlane {

// A drop-down list of named colours, each with a swatch. OnChange fires when the user picks
// another entry (not when Selected is set in code, nor while the form description is read).
class TColorBox : public QComboBox, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(int Selected READ Selected WRITE SetSelected)
    Q_PROPERTY(TColorBoxStyle Style READ Style WRITE SetStyle)
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(qlonglong Tag READ TagValue WRITE SetTagValue)

public:
    enum TColorBoxStyleFlag {
        cbStandardColors = 0x01, // the sixteen basic colours
        cbExtendedColors = 0x02, // clMoneyGreen, clSkyBlue, clCream, clMedGray
        cbSystemColors = 0x04,   // the system colours, as the palette gives them now
        cbIncludeNone = 0x08,
        cbIncludeDefault = 0x10,
        cbPrettyNames = 0x20, // "Red" rather than "clRed"
    };
    Q_DECLARE_FLAGS(TColorBoxStyle, TColorBoxStyleFlag)
    Q_FLAG(TColorBoxStyle)

    explicit TColorBox(QWidget* parent = nullptr);
    ~TColorBox() override;

    // The colour of the current entry; a colour set that is not in the list is kept and given
    // back, with no entry current.
    TColor Selected() const;
    void SetSelected(TColor value);
    TColorBoxStyle Style() const { return FStyle; }
    void SetStyle(TColorBoxStyle value);
    int ItemHeight() const { return FItemHeight; }
    // Throws for a height below 1 and changes nothing.
    void SetItemHeight(int value);
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool value) { setEnabled(value); }

    // The colour of entry index.
    TColor Colors(int index) const;
    // The name shown for entry index.
    QString ColorNames(int index) const { return itemText(index); }

    bool BindEvent(const QString& eventName, const QString& handlerName, TForm& form) override;

    TNotifyEvent OnChange;

protected:
    virtual void Change();

private:
    qlonglong TagValue() const { return Tag(); }
    void SetTagValue(qlonglong value) { SetTag(static_cast<intptr_t>(value)); }
    void Rebuild();
    void ShowSelected();

    TColorBoxStyle FStyle = TColorBoxStyle(cbStandardColors) | cbExtendedColors | cbSystemColors;
    TColor FSelected = clBlack;
    int FItemHeight = 16;
    bool FUpdating = false;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TColorBox::TColorBoxStyle)

using TColorBoxStyle = TColorBox::TColorBoxStyle;
inline constexpr TColorBox::TColorBoxStyleFlag cbStandardColors = TColorBox::cbStandardColors;
inline constexpr TColorBox::TColorBoxStyleFlag cbExtendedColors = TColorBox::cbExtendedColors;
inline constexpr TColorBox::TColorBoxStyleFlag cbSystemColors = TColorBox::cbSystemColors;
inline constexpr TColorBox::TColorBoxStyleFlag cbIncludeNone = TColorBox::cbIncludeNone;
inline constexpr TColorBox::TColorBoxStyleFlag cbIncludeDefault = TColorBox::cbIncludeDefault;
inline constexpr TColorBox::TColorBoxStyleFlag cbPrettyNames = TColorBox::cbPrettyNames;

} // namespace Vorlane
