#pragma once

#include "ToolContext.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>

namespace tools {

// Wires a control's event to the handler named for it. The handler runs inside the context's
// runHandler, so a conversion error ends it with the standard error box.
template <typename Panel>
void onClick(ToolContext& context, QAbstractButton* control, Panel* panel,
             void (Panel::*handler)(QObject*)) {
    QObject::connect(control, &QAbstractButton::clicked, panel,
                     [&context, control, panel, handler] {
                         context.runHandler([&] { (panel->*handler)(control); });
                     });
}

template <typename Panel>
void onChange(ToolContext& context, QLineEdit* control, Panel* panel,
              void (Panel::*handler)(QObject*)) {
    QObject::connect(control, &QLineEdit::textChanged, panel, [&context, control, panel, handler] {
        context.runHandler([&] { (panel->*handler)(control); });
    });
}

} // namespace tools
