/*
 * Edits the text-layout part of an ImportOptionsModel through a modeless form. Each edit of a
 * control goes through changed(), which rebuilds a whole TextLayout from the controls with
 * shownLayout() and hands it to the model. The model's layoutChanged signal comes back into
 * showLayout(), which refills the controls. The m_showing flag keeps that refill from being
 * written back. Combo items carry each choice's settings text as their data, so one LayoutSetting
 * reads both combos and text boxes.
 */
#include "TextLayoutDialog.h"

#include "WindowLook.h"
#include "import/ImportOptionsModel.h"
#include "import/LayoutSettings.h"
#include "ui_TextLayoutDialog.h"

#include <QPushButton>

#include <limits>

namespace quarrymark {
namespace {

// A text box's text as its option reads it; the word none and an empty box are no character or text.
TextLayout readBox(const LayoutSetting& setting, const QString& text, TextLayout layout)
{
    // An empty box, or one whose text the setting refuses, reads as the no-value word, so the
    // layout gets that setting's "none" rather than keeping the value passed in.
    if (text.isEmpty() || setting.read(text, layout) != LayoutTextFault::None)
        setting.read(QString::fromLatin1(kNoLayoutValue), layout);
    return layout;
}

// Linear search over layoutSettings(); every key asked for must be in that list, or control
// reaches Q_UNREACHABLE.
const LayoutSetting& settingOf(SettingKey key)
{
    for (const LayoutSetting& setting : layoutSettings()) {
        if (setting.key == key)
            return setting;
    }
    Q_UNREACHABLE();
}

QString boxText(const LayoutSetting& setting, const TextLayout& layout)
{
    const QString text = setting.text(layout);
    // The reverse of readBox: a setting at its no-value word shows as an empty box.
    return text == QLatin1String(kNoLayoutValue) ? QString() : text;
}

} // namespace

TextLayoutDialog::TextLayoutDialog(ImportOptionsModel& model, QWidget* parent)
    : QDialog(parent), m_form(std::make_unique<Ui::TextLayoutDialog>()), m_model(model)
{
    m_form->setupUi(this);
    setModal(false);
    setWindowIcon(applicationIcon());
    ApplyPlainColours(this);
    applyPushButtonFont(*this);
    // Line counts from 0 up to int's maximum; a spin box's default upper bound of 99 would clip
    // larger counts.
    for (QSpinBox* box : {m_form->SkipLines, m_form->HeaderLines, m_form->FooterLines})
        box->setRange(0, std::numeric_limits<int>::max());
    const auto addChoices = [](QComboBox* box, const QList<std::pair<QString, QString>>& choices) {
        for (const auto& [text, value] : choices)
            box->addItem(text, value);
    };
    // The item data is the setting's text, which shownLayout() reads back and showLayout() finds
    // with findData.
    addChoices(m_form->QuoteChar, {{QStringLiteral("None (the check box's double quote, if ticked)"), "none"},
                                   {QStringLiteral("\" (double quote)"), "\""},
                                   {QStringLiteral("' (apostrophe)"), "'"}});
    addChoices(m_form->LineEnd, {{QStringLiteral("LF (a CR before it dropped)"), "lf"},
                                 {QStringLiteral("CR alone (old Mac files)"), "cr"},
                                 {QStringLiteral("Auto (CR alone in a file without LF)"), "auto"}});
    addChoices(m_form->Encoding, {{QStringLiteral("Auto (judged from the file)"), "auto"},
                                  {QStringLiteral("UTF-8"), "utf-8"},
                                  {QStringLiteral("Windows-1252"), "windows-1252"},
                                  {QStringLiteral("ISO-8859-1"), "iso-8859-1"},
                                  {QStringLiteral("UTF-16 LE"), "utf-16le"},
                                  {QStringLiteral("UTF-16 BE"), "utf-16be"}});
    // Filled before any signal is connected, so this first showing writes nothing to the model.
    showLayout(model.layout());

    for (QSpinBox* box : {m_form->SkipLines, m_form->HeaderLines, m_form->FooterLines})
        connect(box, &QSpinBox::valueChanged, this, &TextLayoutDialog::changed);
    for (QComboBox* box : {m_form->QuoteChar, m_form->LineEnd, m_form->Encoding})
        connect(box, &QComboBox::currentIndexChanged, this, &TextLayoutDialog::changed);
    for (QLineEdit* box : {m_form->EscapeChar, m_form->NullText})
        connect(box, &QLineEdit::textChanged, this, &TextLayoutDialog::changed);
    connect(m_form->RepairNames, &QCheckBox::clicked, this, &TextLayoutDialog::changed);
    connect(&model, &ImportOptionsModel::layoutChanged, this, &TextLayoutDialog::showLayout);
    QPushButton* restoreDefaults = m_form->Buttons->button(QDialogButtonBox::RestoreDefaults);
    // Enter in a box never resets every option.
    restoreDefaults->setAutoDefault(false);
    // The model gets a default-built TextLayout; the controls then follow through layoutChanged,
    // like any other change.
    connect(restoreDefaults, &QPushButton::clicked, this, [this] { m_model.changeLayout(TextLayout{}); });
    connect(m_form->Buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

TextLayoutDialog::~TextLayoutDialog() = default;

void TextLayoutDialog::changed()
{
    // Skipped while showLayout() fills the controls: each setValue there emits a change, and
    // reading the controls half-filled would hand the model a mix of old and new values.
    if (!m_showing)
        m_model.changeLayout(shownLayout());
}

TextLayout TextLayoutDialog::shownLayout() const
{
    // Starts from a default TextLayout, so a field no control covers keeps its default.
    TextLayout layout;
    layout.skipLines = m_form->SkipLines->value();
    layout.headerLines = m_form->HeaderLines->value();
    layout.footerLines = m_form->FooterLines->value();
    settingOf(SettingKey::QuoteChar).read(m_form->QuoteChar->currentData().toString(), layout);
    settingOf(SettingKey::LineEnd).read(m_form->LineEnd->currentData().toString(), layout);
    settingOf(SettingKey::Encoding).read(m_form->Encoding->currentData().toString(), layout);
    layout = readBox(settingOf(SettingKey::EscapeChar), m_form->EscapeChar->text(), layout);
    layout = readBox(settingOf(SettingKey::NullText), m_form->NullText->text(), layout);
    layout.repairNames = m_form->RepairNames->isChecked();
    return layout;
}

void TextLayoutDialog::showLayout(const TextLayout& layout)
{
    m_showing = true;
    m_form->SkipLines->setValue(layout.skipLines);
    m_form->HeaderLines->setValue(layout.headerLines);
    m_form->FooterLines->setValue(layout.footerLines);
    const auto choose = [&](QComboBox* box, SettingKey key) {
        box->setCurrentIndex(box->findData(settingOf(key).text(layout)));
    };
    choose(m_form->QuoteChar, SettingKey::QuoteChar);
    choose(m_form->LineEnd, SettingKey::LineEnd);
    choose(m_form->Encoding, SettingKey::Encoding);
    const auto showText = [&](QLineEdit* box, SettingKey key) {
        const LayoutSetting& setting = settingOf(key);
        // For example, an empty box while the layout has no escape character reads as the no-value
        // word, the same text as the layout's, so the box is left as typed; only a box whose
        // reading differs is rewritten.
        if (setting.text(readBox(setting, box->text(), layout)) != setting.text(layout))
            box->setText(boxText(setting, layout));
    };
    showText(m_form->EscapeChar, SettingKey::EscapeChar);
    showText(m_form->NullText, SettingKey::NullText);
    m_form->RepairNames->setChecked(layout.repairNames);
    m_showing = false;
}

} // namespace quarrymark
