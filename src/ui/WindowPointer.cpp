/*
 * Switches one window's pointer between a loaded hand and the default pointer, using an event
 * filter installed on chosen widgets. A busy callback blocks every change while it answers true,
 * so the hourglass is never replaced. Buttons get the hand when the pointer enters, hovers over or
 * moves across them. Other filtered widgets reset the pointer to the default on mouse movement.
 */
#include "WindowPointer.h"

#include "PointerImage.h"

#include <QAbstractButton>
#include <QEvent>

namespace quarrymark {

WindowPointer::WindowPointer(QWidget& window, std::function<bool()> isBusy)
    : QObject(&window), m_window(&window), m_isBusy(std::move(isBusy))
{
}

void WindowPointer::loadHand(const QString& pointerFile)
{
    m_hand = loadPointerFile(pointerFile);
}

void WindowPointer::addHandTarget(QWidget* widget)
{
    // WA_Hover makes the widget receive HoverEnter and HoverMove, so a button shows the hand even
    // without mouse tracking.
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
}

void WindowPointer::addResetTarget(QWidget* widget)
{
    // Mouse tracking delivers MouseMove with no button held; without it the reset would happen
    // only while dragging.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

void WindowPointer::keepPointerOver(QWidget* widget)
{
    widget->setAttribute(Qt::WA_NoMousePropagation);
}

void WindowPointer::showHand()
{
    if (!m_window || (m_isBusy && m_isBusy()))
        return;
    if (m_hand)
        m_window->setCursor(*m_hand);
    else
        m_window->unsetCursor();
}

void WindowPointer::showDefault()
{
    if (!m_window || (m_isBusy && m_isBusy()))
        return;
    m_window->unsetCursor();
}

bool WindowPointer::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    const bool hand = qobject_cast<QAbstractButton*>(widget) != nullptr;
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        if (hand)
            showHand();
        break;
    case QEvent::MouseMove:
        if (hand)
            showHand();
        else
            showDefault();
        break;
    default:
        break;
    }
    // Returning false lets every event go on to the widget as usual; the filter only watches.
    return false;
}

} // namespace quarrymark
