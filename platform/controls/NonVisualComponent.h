#pragma once

#include "Component.h"

#include <QWidget>

namespace Vorlane {

// A component without a face (a timer, a dialog), placed on a form like any widget so that a form
// description can create it with its settings. It never shows and takes no room or input.
class TNonVisualComponent : public QWidget, public TComponent
{
    Q_OBJECT
    Q_PROPERTY(qlonglong Tag READ TagValue WRITE SetTagValue)

public:
    explicit TNonVisualComponent(QWidget* parent = nullptr);
    ~TNonVisualComponent() override;

    // Showing is refused: the component stays hidden whatever its parent does.
    void setVisible(bool visible) override;

private:
    qlonglong TagValue() const { return Tag(); }
    void SetTagValue(qlonglong value) { SetTag(static_cast<intptr_t>(value)); }
};

} // namespace Vorlane
