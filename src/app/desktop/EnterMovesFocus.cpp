#include "app/desktop/EnterMovesFocus.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QWidget>

namespace orvane::desktop {

namespace {

// The next control Tab would reach in the same window, or null.
QWidget* nextControl(QWidget* widget) {
    QWidget* window = widget->window();
    QWidget* next = widget->nextInFocusChain();
    while (next && next != widget &&
           (!next->isVisible() || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus) ||
            next->window() != window || next->focusProxy()))
        next = next->nextInFocusChain();
    return next == widget ? nullptr : next;
}

}  // namespace

bool EnterMovesFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->hasFocus())
        return false;
    if (qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget))
        return false;
    auto* button = qobject_cast<QAbstractButton*>(widget);
    // Check boxes and radio buttons are fields: Enter passes over them as over any other.
    if (button && !qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button)) {
        // Buttons here are not default buttons, which would take Enter themselves.
        button->click();
        return true;
    }
    QWidget* next = nextControl(widget);
    if (!next)
        return true;
    // As after Tab: styles draw the focus frame only once the keyboard moved the focus.
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    next->setFocus(Qt::TabFocusReason);
    return true;
}

}  // namespace orvane::desktop
