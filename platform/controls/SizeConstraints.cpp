/*
 * Keeps size limits in the owner widget's own minimum and maximum size and translates between 0,
 * meaning no maximum, and Qt's QWIDGETSIZE_MAX. A single setter moves the opposite limit out of
 * the way, while Assign refuses a contradictory pair. Both go through Set, which checks the
 * values, resizes the owner, stores the limits and calls OnChange. Apply only computes a size and
 * leaves the owner alone.
 */
#include "SizeConstraints.h"

#include "Exception.h"

#include <algorithm>

namespace Vorlane {

namespace {
// By name too, for QMetaType::fromName and a property editor, before any control exists.
[[maybe_unused]] const int SizeConstraintsValueType = qRegisterMetaType<TSizeConstraintsValue>();
} // namespace

TSizeConstraints::TSizeConstraints(QWidget* owner) : FOwner(owner)
{
}

int TSizeConstraints::MinWidth() const
{
    return FOwner->minimumWidth();
}

int TSizeConstraints::MinHeight() const
{
    return FOwner->minimumHeight();
}

int TSizeConstraints::MaxWidth() const
{
    return FOwner->maximumWidth() >= QWIDGETSIZE_MAX ? 0 : FOwner->maximumWidth();
}

int TSizeConstraints::MaxHeight() const
{
    return FOwner->maximumHeight() >= QWIDGETSIZE_MAX ? 0 : FOwner->maximumHeight();
}

void TSizeConstraints::SetMinWidth(int value)
{
    // With a maximum of 100, a minimum of 150 raises the maximum to 150. A maximum of 0 is no
    // limit and stays 0.
    Set(value, MinHeight(), MaxWidth() && MaxWidth() < value ? value : MaxWidth(), MaxHeight());
}

void TSizeConstraints::SetMinHeight(int value)
{
    Set(MinWidth(), value, MaxWidth(), MaxHeight() && MaxHeight() < value ? value : MaxHeight());
}

void TSizeConstraints::SetMaxWidth(int value)
{
    // 0 removes the maximum and leaves the minimum alone; with a minimum of 200, a maximum of 150
    // lowers it to 150.
    Set(value && value < MinWidth() ? value : MinWidth(), MinHeight(), value, MaxHeight());
}

void TSizeConstraints::SetMaxHeight(int value)
{
    Set(MinWidth(), value && value < MinHeight() ? value : MinHeight(), MaxWidth(), value);
}

TSizeConstraintsValue TSizeConstraints::Value() const
{
    return TSizeConstraintsValue{MinWidth(), MinHeight(), MaxWidth(), MaxHeight()};
}

void TSizeConstraints::Assign(const TSizeConstraintsValue& value)
{
    // A negative maximum passes this test and is refused in Set.
    if ((value.MaxWidth > 0 && value.MaxWidth < value.MinWidth)
        || (value.MaxHeight > 0 && value.MaxHeight < value.MinHeight))
        throw Exception(QStringLiteral("A maximum size constraint cannot be below its minimum"));
    Set(value.MinWidth, value.MinHeight, value.MaxWidth, value.MaxHeight);
}

void TSizeConstraints::Set(int minW, int minH, int maxW, int maxH)
{
    // Both checks come before the owner is touched, so a throw leaves its size and limits
    // unchanged.
    if (minW < 0 || minH < 0 || maxW < 0 || maxH < 0)
        throw Exception(QStringLiteral("A size constraint cannot be negative"));
    if (minW > QWIDGETSIZE_MAX || minH > QWIDGETSIZE_MAX || maxW > QWIDGETSIZE_MAX || maxH > QWIDGETSIZE_MAX)
        throw Exception(QStringLiteral("A size constraint is too large"));
    // Sized to the new limits first, once: Qt would resize for the maximum and again for the
    // minimum, and the owner would hear of two sizes.
    const QSize now = FOwner->size();
    QSize within(std::max(now.width(), minW), std::max(now.height(), minH));
    if (maxW)
        within.setWidth(std::min(within.width(), maxW));
    if (maxH)
        within.setHeight(std::min(within.height(), maxH));
    if (within != now)
        FOwner->resize(within);
    FOwner->setMaximumSize(maxW ? maxW : QWIDGETSIZE_MAX, maxH ? maxH : QWIDGETSIZE_MAX);
    FOwner->setMinimumSize(minW, minH);
    // Runs even when the new limits equal the old ones.
    if (OnChange)
        OnChange();
}

QSize TSizeConstraints::Apply(QSize size) const
{
    int w = std::max(size.width(), MinWidth());
    int h = std::max(size.height(), MinHeight());
    if (MaxWidth())
        w = std::min(w, MaxWidth());
    if (MaxHeight())
        h = std::min(h, MaxHeight());
    return QSize(w, h);
}

} // namespace Vorlane
