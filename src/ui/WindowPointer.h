#pragma once

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quarrymark {

// The one pointer of a window: the hand over its push buttons, the default pointer over the background
// and the controls that reset it, and never either of them while the window shows the hourglass.
class WindowPointer : public QObject
{
    Q_OBJECT

public:
    // isBusy tells whether the window shows the hourglass.
    WindowPointer(QWidget& window, std::function<bool()> isBusy);

    // Loads the hand from the pointer file; a missing or unreadable file leaves the default pointer.
    void loadHand(const QString& pointerFile);
    bool hasHand() const { return m_hand.has_value(); }

    // Moving onto these shows the hand.
    void addHandTarget(QWidget* widget);
    // Moving over these shows the default pointer.
    void addResetTarget(QWidget* widget);
    // Mouse movement over these reaches no reset target behind them: the pointer stays as it was.
    static void keepPointerOver(QWidget* widget);

    void showHand();
    void showDefault();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    std::function<bool()> m_isBusy;
    std::optional<QCursor> m_hand;
};

} // namespace quarrymark
