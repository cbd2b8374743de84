#pragma once

// The engine behind Align and Anchors: not installed, shared by the control's files only.

#include "Control.h"

#include <QObject>

namespace Vorlane {

// One per parent widget that holds controls: follows the parent's size.
class TParentLayout : public QObject
{
public:
    explicit TParentLayout(QWidget* parent)
        : QObject(parent), FParent(parent)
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
    QWidget* FParent;
    bool FRunning = false;
};

} // namespace Vorlane
