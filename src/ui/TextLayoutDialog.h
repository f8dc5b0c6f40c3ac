#pragma once

#include "import/TextLayout.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TextLayoutDialog;
}

namespace quarrymark {

class ImportOptionsModel;

// "Text layout…" of the main window: every option of how a file's text is laid out beyond its separator (lines
// to skip, header and footer lines, quote and escape characters, line ends, encoding, the NULL text, repaired
// names). Modeless, as the window's own options are: each change is the model's at once (and written), and
// "Restore Defaults" gives the plain reading back. The controls are named after their settings keys.
class TextLayoutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TextLayoutDialog(ImportOptionsModel& model, QWidget* parent = nullptr);
    ~TextLayoutDialog() override;

private:
    // The controls show the layout; a text box whose text already reads as the layout keeps what was typed.
    void showLayout(const TextLayout& layout);
    // The layout the controls show now.
    TextLayout shownLayout() const;
    void changed();

    std::unique_ptr<Ui::TextLayoutDialog> m_form;
    ImportOptionsModel& m_model;
    bool m_showing = false;
};

} // namespace quarrymark
