#include "MainWindow.h"

#include "WindowLook.h"
#include "ui_MainWindow.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QProxyStyle>
#include <QRadioButton>

namespace quarrymark {
namespace {

// The option and check box captions were laid out for a narrow gap between the round or square mark and
// the text; with the toolkit's wider gap the longest captions would lose their last letters.
class CompactCaptionStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_RadioButtonLabelSpacing || metric == PM_CheckBoxLabelSpacing)
            return kCaptionGap;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    static constexpr int kCaptionGap = 3;
};

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent), m_form(std::make_unique<Ui::Form2>())
{
    ensureResources();
    m_form->setupUi(this);
    applyPushButtonFont(*this);
    auto* captionStyle = new CompactCaptionStyle;
    captionStyle->setParent(this);
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button))
            button->setStyle(captionStyle);
    }
    // One column, narrower than the list: long paths are cut at its edge until the user widens it.
    m_form->ListView1->header()->setStretchLastSection(false);
    m_form->ListView1->setColumnWidth(0, kFileColumnWidth);
}

MainWindow::~MainWindow() = default;

QTreeWidget* MainWindow::fileList() const
{
    return m_form->ListView1;
}

QPushButton* MainWindow::moveUpButton() const
{
    return m_form->PushButton2;
}

QPushButton* MainWindow::moveDownButton() const
{
    return m_form->PushButton7;
}

QPushButton* MainWindow::addFilesButton() const
{
    return m_form->PushButton3;
}

QPushButton* MainWindow::addFolderButton() const
{
    return m_form->PushButton4;
}

QPushButton* MainWindow::loadSamplesButton() const
{
    return m_form->PushButton9;
}

QPushButton* MainWindow::clearListButton() const
{
    return m_form->PushButton10;
}

QGroupBox* MainWindow::separatorFrame() const
{
    return m_form->Frame1;
}

QLabel* MainWindow::separatorLabel() const
{
    return m_form->Label3;
}

QRadioButton* MainWindow::commaSpaceOption() const
{
    return m_form->Option5;
}

QRadioButton* MainWindow::commaOption() const
{
    return m_form->Option6;
}

QRadioButton* MainWindow::otherOption() const
{
    return m_form->Option7;
}

QLineEdit* MainWindow::otherSeparatorBox() const
{
    return m_form->Text3;
}

QPushButton* MainWindow::separatorHelpButton() const
{
    return m_form->PushButton6;
}

QButtonGroup* MainWindow::separatorGroup() const
{
    return m_form->separatorGroup;
}

QGroupBox* MainWindow::createAppendFrame() const
{
    return m_form->Frame2;
}

QRadioButton* MainWindow::createTableOption() const
{
    return m_form->Option1;
}

QRadioButton* MainWindow::appendTableOption() const
{
    return m_form->Option2;
}

QButtonGroup* MainWindow::modeGroup() const
{
    return m_form->modeGroup;
}

QGroupBox* MainWindow::createFrame() const
{
    return m_form->Frame3;
}

QLabel* MainWindow::tableNameLabel() const
{
    return m_form->Label5;
}

QLineEdit* MainWindow::tableNameBox() const
{
    return m_form->Text2;
}

QRadioButton* MainWindow::namesFromFirstLineOption() const
{
    return m_form->Option3;
}

QRadioButton* MainWindow::namesTypedOption() const
{
    return m_form->Option4;
}

QButtonGroup* MainWindow::columnNamingGroup() const
{
    return m_form->columnNamingGroup;
}

QGroupBox* MainWindow::appendFrame() const
{
    return m_form->Frame4;
}

QLabel* MainWindow::appendTableLabel() const
{
    return m_form->Label2;
}

QListWidget* MainWindow::tableList() const
{
    return m_form->List1;
}

QCheckBox* MainWindow::skipFirstLineBox() const
{
    return m_form->Check2;
}

QPushButton* MainWindow::appendHelpButton() const
{
    return m_form->PushButton8;
}

QPushButton* MainWindow::startImportButton() const
{
    return m_form->PushButton1;
}

QPushButton* MainWindow::switchDatabaseButton() const
{
    return m_form->PushButton5;
}

} // namespace quarrymark
