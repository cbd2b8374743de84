#pragma once

#include "VorlaneExport.h"

#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QWidget>

#include <functional>

namespace Vorlane {

// The four size limits as one value, 0 meaning none: what the Constraints property reads and
// writes, so that setProperty and a property editor reach them.
struct VORLANE_EXPORT TSizeConstraintsValue {
    Q_GADGET
    Q_PROPERTY(int MinWidth MEMBER MinWidth)
    Q_PROPERTY(int MinHeight MEMBER MinHeight)
    Q_PROPERTY(int MaxWidth MEMBER MaxWidth)
    Q_PROPERTY(int MaxHeight MEMBER MaxHeight)

public:
    int MinWidth = 0;
    int MinHeight = 0;
    int MaxWidth = 0;
    int MaxHeight = 0;
    // Written out rather than defaulted, so the header also compiles as C++17.
    bool operator==(const TSizeConstraintsValue& o) const
    {
        return MinWidth == o.MinWidth && MinHeight == o.MinHeight && MaxWidth == o.MaxWidth && MaxHeight == o.MaxHeight;
    }
    bool operator!=(const TSizeConstraintsValue& o) const { return !(*this == o); }
};

// Size limits of a control or form, 0 meaning none. Kept in the widget's own minimum and maximum
// size, so a form description may also give them as minimumSize and maximumSize.
class VORLANE_EXPORT TSizeConstraints
{
public:
    explicit TSizeConstraints(QWidget* owner);

    int MinWidth() const;
    int MinHeight() const;
    int MaxWidth() const;
    int MaxHeight() const;
    // Negative values throw and change nothing. A minimum above the maximum raises the maximum,
    // a maximum below the minimum lowers the minimum.
    void SetMinWidth(int value);
    void SetMinHeight(int value);
    void SetMaxWidth(int value);
    void SetMaxHeight(int value);

    TSizeConstraintsValue Value() const;
    // All four at once, with a single OnChange. A negative or too large value, or a maximum below
    // its minimum, throws and changes nothing: which of the two was meant cannot be told.
    void Assign(const TSizeConstraintsValue& value);

    // Width and height brought within the limits.
    QSize Apply(QSize size) const;

    // Called after every change, so the owner can apply its bounds again.
    std::function<void()> OnChange;

private:
    void Set(int minW, int minH, int maxW, int maxH);

    QWidget* FOwner;
};

} // namespace Vorlane

Q_DECLARE_METATYPE(Vorlane::TSizeConstraintsValue)
