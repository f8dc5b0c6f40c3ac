#pragma once

#include <QPushButton>

namespace quarrymark {

// A push button that shows its icon above its caption and wraps the caption onto several lines, so that a
// narrow, tall button (the list's "Move Up" and "Move Down") shows both the picture and the whole caption.
class IconAboveTextButton : public QPushButton
{
    Q_OBJECT

public:
    explicit IconAboveTextButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kSpacing = 2;
};

} // namespace quarrymark
