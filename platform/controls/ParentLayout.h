#pragma once

// The engine behind Align and Anchors: not installed, shared by the control's files only.

#include "Control.h"

#include <QObject>
#include <QRect>

#include <vector>

namespace Vorlane {

// One per parent widget that holds controls: follows the parent's size.
class TParentLayout : public QObject
{
public:
    explicit TParentLayout(QWidget* parent) : QObject(parent), FParent(parent)
    {
        setObjectName(QStringLiteral("_vorlane_layout"));
        parent->installEventFilter(this);
    }

    static TParentLayout* Of(QWidget* parent, bool create)
    {
        for (QObject* o : parent->children())
            if (auto* layout = dynamic_cast<TParentLayout*>(o))
                return layout;
        return create ? new TParentLayout(parent) : nullptr;
    }

    // Aligns, then anchors, every control on the parent for the parent's present size.
    void Run();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The parent's children that it lays out: its controls that are not windows of their own.
    std::vector<TControl*> Controls() const;
    // Gives each visible aligned control its strip of rest, the part of the parent not taken
    // yet: the top ones first, then bottom, left, right, and the client ones in what is left.
    static void AlignAll(const std::vector<TControl*>& controls, QRect rest);
    // Puts c, aligned to kind, on that side of rest and takes its strip from rest (a client
    // control takes all of rest).
    static void PlaceAligned(TControl* c, TAlign kind, QRect& rest);
    // Moves and sizes each control that is not aligned as its anchors say for the parent's size.
    void AnchorAll(const std::vector<TControl*>& controls);

    QWidget* FParent;
    bool FRunning = false;
};

} // namespace Vorlane
