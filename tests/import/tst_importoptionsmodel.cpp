/*
 * Tests ImportOptionsModel against a SettingsStore in a fresh temporary directory. User actions
 * are replayed through perform, and the tests watch four things: the writes reported by
 * settingWritten (kept by WriteLog), the settings file's text, the ImportOptions record, and which
 * controls are enabled. restore, restoreLayout and restoreAppendOptions run under a StepGuard
 * whose ScriptedUserInterface records every error shown, so bad stored values are checked by
 * message, location and label. Restart tests destroy the first model in an inner scope, then
 * reopen the file with a new store to see what comes back.
 */
#include "ScriptedUserInterface.h"
#include "TestRegistry.h"

#include "import/ImportOptionsModel.h"
#include "import/LayoutDetection.h"
#include "import/LayoutSettings.h"
#include "platform/SettingsStore.h"
#include "platform/StepGuard.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quarrymark;
using quarrymark::test::ScriptedUserInterface;

// Declared before the first QFETCH or addColumn of these types, or an optimised build refuses it.
Q_DECLARE_METATYPE(quarrymark::ImportOptions)
Q_DECLARE_METATYPE(quarrymark::EnablingChanges)
Q_DECLARE_METATYPE(quarrymark::FoundLayout)

namespace {

// A step of a test scenario: "Option6" clicks that button, "Check2=1" clicks the check box to that value,
// "QuotedFields=1" and "DetectTypes=0" click those boxes to ticked or not, "Text2=..." and "Text3=..." change
// a box's text.
void perform(ImportOptionsModel& model, const QString& action)
{
    // The prefixes are tried in turn, and anything else is taken as "OptionN": mid(6) drops the
    // six letters of "Option", so "Option6" calls clickOption(6), and "Check2=1" gives mid(7) "1",
    // calling clickCheck2(1).
    if (action.startsWith(u"Check2="))
        model.clickCheck2(action.mid(7).toInt());
    else if (action.startsWith(u"QuotedFields="))
        model.clickQuotedFields(action.section(u'=', 1) == u"1");
    else if (action.startsWith(u"DetectTypes="))
        model.clickDetectTypes(action.section(u'=', 1) == u"1");
    else if (action.startsWith(u"Text2="))
        model.changeText2(action.mid(6));
    else if (action.startsWith(u"Text3="))
        model.changeText3(action.mid(6));
    else
        model.clickOption(action.mid(6).toInt());
}

// Every write the model makes, as "Key=value", in order.
class WriteLog
{
public:
    // The connection is made in the constructor, so only writes made after the log is built are
    // kept; each entry is the setting's name, '=' and the written text.
    explicit WriteLog(ImportOptionsModel& model)
    {
        QObject::connect(&model, &ImportOptionsModel::settingWritten,
                         [this](SettingKey key, const QString& value) { m_writes << settingName(key) + u'=' + value; });
    }
    const QStringList& writes() const { return m_writes; }

private:
    // Entries in emission order, duplicates kept, so repeated writes of one key all show.
    QStringList m_writes;
};

// Gives an empty string when the file cannot be opened, so a store that never wrote compares equal
// to "" whether or not the file exists.
QString fileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The controls the mode switches, with the names the states below are written in.
const QList<std::pair<OptionControl, QString>> kSwitchedControls{
    {OptionControl::Option3, "Option3"}, {OptionControl::Option4, "Option4"}, {OptionControl::Frame2, "Frame2"},
    {OptionControl::Frame3, "Frame3"},   {OptionControl::Frame4, "Frame4"},   {OptionControl::Check2, "Check2"},
    {OptionControl::Label2, "Label2"},   {OptionControl::List1, "List1"},     {OptionControl::Label5, "Label5"},
    {OptionControl::Text2, "Text2"}};

// Each entry is the control's name followed by '+' when enabled and '-' when not, e.g. "Frame4-"
// in create mode.
QStringList enabledStates(const ImportOptionsModel& model)
{
    QStringList states;
    for (const auto& [control, name] : kSwitchedControls)
        states << name + (model.isEnabled(control) ? u'+' : u'-');
    return states;
}

// The create-mode state, which a fresh model has; kAppendState is the state after Option2. Frame2
// and Frame3 are enabled in both.
const QStringList kCreateState{"Option3+", "Option4+", "Frame2+", "Frame3+", "Frame4-",
                               "Check2-",  "Label2-",  "List1-",  "Label5+", "Text2+"};
const QStringList kAppendState{"Option3-", "Option4-", "Frame2+", "Frame3+", "Frame4+",
                               "Check2+",  "Label2+",  "List1+",  "Label5-", "Text2-"};

} // namespace

class ImportOptionsModelTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt runs init before every test function, so each test gets a new directory and an empty
    // store; m_dir is set first because settingsPath reads it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<SettingsStore>(settingsPath(), nullptr);
    }

    void freshStoreGivesTheDefaults()
    {
        ImportOptionsModel model(*m_store);
        ScriptedUserInterface ui;
        // Errors raised during restore go to ui with this handler location; an empty ui.shown
        // means none were raised.
        StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.Form_Load")));
        model.restore(guard);

        ImportOptions expected;
        expected.separatorChoice = SeparatorChoice::CommaSpace;
        expected.otherSeparatorText = QStringLiteral(":");
        expected.createNewTable = true;
        expected.namesFromFirstLine = true;
        expected.tableNamePattern = QStringLiteral("NewTable[counter]");
        expected.skipFirstLine = 0;
        expected.appendTable = -1;
        QVERIFY(model.options() == expected);
        QCOMPARE(enabledStates(model), kCreateState);
        QCOMPARE(ui.shown.size(), 0);
    }

    // Each row gives the actions, every write they cause in order, and the file's text afterwards.
    void everyChangeIsWritten_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QString>("file");

        // Clicking one member of a button group writes every member of the group, e.g. Option6
        // writes Option5, Option6 and Option7.
        QTest::newRow("separator group") << QStringList{"Option6"}
                                         << QStringList{"Option5=False", "Option6=True", "Option7=False"}
                                         << "[Quarrymark]\nOption5=False\nOption6=True\nOption7=False\n";
        QTest::newRow("mode group") << QStringList{"Option2"} << QStringList{"Option1=False", "Option2=True"}
                                    << "[Quarrymark]\nOption1=False\nOption2=True\n";
        // Option3 is already selected, yet the click still writes both members of its group.
        QTest::newRow("click on the selected member")
            << QStringList{"Option3"} << QStringList{"Option3=True", "Option4=False"}
            << "[Quarrymark]\nOption3=True\nOption4=False\n";
        // Check2 writes its number, unlike the buttons' True/False; the file keeps only the last
        // value.
        QTest::newRow("check box") << QStringList{"Check2=1", "Check2=0"} << QStringList{"Check2=1", "Check2=0"}
                                   << "[Quarrymark]\nCheck2=0\n";
        QTest::newRow("every keystroke") << QStringList{"Text2=O", "Text2=Or", "Text2=Ord"}
                                         << QStringList{"Text2=O", "Text2=Or", "Text2=Ord"}
                                         << "[Quarrymark]\nText2=Ord\n";
        // Text equal to the current value (":" for Text3, the default pattern for Text2) writes
        // nothing, so the file stays empty.
        QTest::newRow("same text is no change")
            << QStringList{"Text3=:", "Text2=NewTable[counter]"} << QStringList{} << "";
        QTest::newRow("empty text is kept")
            << QStringList{"Text3="} << QStringList{"Text3="} << "[Quarrymark]\nText3=\n";
        // The file's key order is not the write order: DetectTypes comes first although
        // QuotedFields was written first.
        QTest::newRow("added check boxes") << QStringList{"QuotedFields=1", "DetectTypes=1", "QuotedFields=0"}
                                           << QStringList{"QuotedFields=True", "DetectTypes=True", "QuotedFields=False"}
                                           << "[Quarrymark]\nDetectTypes=True\nQuotedFields=False\n";
    }

    void everyChangeIsWritten()
    {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, writes);
        QFETCH(QString, file);

        ImportOptionsModel model(*m_store);
        WriteLog log(model);
        for (const QString& action : actions)
            perform(model, action);

        QCOMPARE(log.writes(), writes);
        QCOMPARE(fileText(settingsPath()), file);
    }

    // appendTable is handed to options(appendTable); -1 is used for the create-mode rows.
    void optionsRecord_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("appendTable");
        QTest::addColumn<ImportOptions>("expected");

        ImportOptions tabs;
        tabs.separatorChoice = SeparatorChoice::Other;
        tabs.otherSeparatorText = QStringLiteral("{TAB}");
        QTest::newRow("other separator") << QStringList{"Option7", "Text3={TAB}"} << -1 << tabs;

        ImportOptions append;
        append.separatorChoice = SeparatorChoice::Comma;
        append.createNewTable = false;
        append.skipFirstLine = 1;
        append.appendTable = 2;
        // Option6 gives Comma, Option2 switches to append mode (createNewTable false), Check2=1
        // makes skipFirstLine 1, and the 2 passed in becomes appendTable.
        QTest::newRow("append") << QStringList{"Option6", "Option2", "Check2=1"} << 2 << append;

        ImportOptions typedNames;
        typedNames.namesFromFirstLine = false;
        typedNames.tableNamePattern = QStringLiteral("Orders[counter]");
        // Option4 turns namesFromFirstLine off, and the typed pattern becomes tableNamePattern.
        QTest::newRow("typed names") << QStringList{"Option4", "Text2=Orders[counter]"} << -1 << typedNames;

        ImportOptions quotedTyped;
        quotedTyped.quotedFields = true;
        quotedTyped.detectTypes = true;
        QTest::newRow("quoted fields, detected types")
            << QStringList{"DetectTypes=1", "QuotedFields=1"} << -1 << quotedTyped;
    }

    void optionsRecord()
    {
        QFETCH(QStringList, actions);
        QFETCH(int, appendTable);
        QFETCH(ImportOptions, expected);

        ImportOptionsModel model(*m_store);
        for (const QString& action : actions)
            perform(model, action);
        QVERIFY(model.options(appendTable) == expected);
    }

    // changes is the list clickOption returns for the last action, in order. Frame2 appears as
    // enabled in both directions though it never changes, which the test accounts for when it
    // compares signals.
    void enablingRules_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<EnablingChanges>("changes");
        QTest::addColumn<QStringList>("state");

        using enum OptionControl;
        QTest::newRow("append") << QStringList{"Option2"}
                                << EnablingChanges{{Frame4, true},   {Check2, true},  {Option3, false},
                                                   {Option4, false}, {Frame2, true},  {Label2, true},
                                                   {List1, true},    {Label5, false}, {Text2, false}}
                                << kAppendState;
        QTest::newRow("back to create") << QStringList{"Option2", "Option1"}
                                        << EnablingChanges{{Option3, true}, {Option4, true}, {Frame2, true},
                                                           {Frame4, false}, {Check2, false}, {Label2, false},
                                                           {List1, false},  {Label5, true},  {Text2, true}}
                                        << kCreateState;
    }

    void enablingRules()
    {
        QFETCH(QStringList, actions);
        QFETCH(EnablingChanges, changes);
        QFETCH(QStringList, state);

        ImportOptionsModel model(*m_store);
        // Replays all but the last action before the spy exists, so the spy sees only the last
        // click; with one action, nothing is replayed.
        for (const QString& action : actions.first(actions.size() - 1))
            perform(model, action);
        QSignalSpy spy(&model, &ImportOptionsModel::enabledChanged);
        // mid(6) turns "Option2" into 2 for the click whose result is checked.
        const EnablingChanges applied = model.clickOption(actions.last().mid(6).toInt());

        QCOMPARE(applied, changes);
        QCOMPARE(enabledStates(model), state);
        // The signals carry the real changes, in the same order (Frame2 stays enabled throughout).
        EnablingChanges signalled;
        // Each spy entry holds the signal's two arguments: the control and whether it is now
        // enabled.
        for (const QList<QVariant>& arguments : spy)
            signalled.append({arguments.at(0).value<OptionControl>(), arguments.at(1).toBool()});
        EnablingChanges realChanges = changes;
        realChanges.removeIf([](const ControlEnabling& change) { return change.control == OptionControl::Frame2; });
        QCOMPARE(signalled, realChanges);
    }

    // The separator group (7) and the names group (4) return no enabling changes and leave the
    // create-mode state.
    void otherGroupsLeaveTheEnablingAlone()
    {
        ImportOptionsModel model(*m_store);
        QCOMPARE(model.clickOption(7), EnablingChanges{});
        QCOMPARE(model.clickOption(4), EnablingChanges{});
        QCOMPARE(enabledStates(model), kCreateState);
    }

    // Each row gives the stored entries and the writes restore makes, in order.
    void restoreOrder_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("writes");

        // With nothing stored, each button group is still written with its defaults (Option5,
        // Option1 and Option3 selected), while Check2, Text2 and Text3 write nothing because their
        // value is unchanged.
        QTest::newRow("fresh store") << QStringList{}
                                     << QStringList{"Option5=True",  "Option6=False", "Option7=False", "Option1=True",
                                                    "Option2=False", "Option3=True",  "Option4=False"};
        // The restore order is fixed whatever the store's order: Check2, Text2, Text3, then groups
        // 5–7, 1–2 and 3–4.
        QTest::newRow("every key changed")
            << QStringList{"Option4=True",  "Option3=False", "Option2=True", "Option1=False",    "Option7=True",
                           "Option6=False", "Option5=False", "Text3=|",      "Text2=T[counter]", "Check2=1"}
            << QStringList{"Check2=1",     "Text2=T[counter]", "Text3=|",      "Option5=False", "Option6=False",
                           "Option7=True", "Option1=False",    "Option2=True", "Option3=False", "Option4=True"};
        // "1" and "-1" are read as true and "0" as false, and they are written back as True/False;
        // e.g. Option6=1 selects Option6.
        QTest::newRow("numeric booleans")
            << QStringList{"Option6=1", "Option5=0", "Option4=-1", "Option3=0"}
            << QStringList{"Option5=False", "Option6=True",  "Option7=False", "Option1=True",
                           "Option2=False", "Option3=False", "Option4=True"};
        // After every key of the form's own, in their order.
        QTest::newRow("added check boxes last")
            << QStringList{"DetectTypes=True", "QuotedFields=-1", "Check2=1"}
            << QStringList{"Check2=1",      "Option5=True", "Option6=False", "Option7=False",     "Option1=True",
                           "Option2=False", "Option3=True", "Option4=False", "QuotedFields=True", "DetectTypes=True"};
        // Stored false matches the unticked default, so neither box is written.
        QTest::newRow("added check boxes stored unticked")
            << QStringList{"DetectTypes=False", "QuotedFields=0"}
            << QStringList{"Option5=True",  "Option6=False", "Option7=False", "Option1=True",
                           "Option2=False", "Option3=True",  "Option4=False"};
    }

    // Each restored value acts as the person's own change, so the restore writes the keys again in its order.
    void restoreOrder()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, writes);

        // Stored before the model is built, so restore reads them.
        storeKeys(stored);
        ImportOptionsModel model(*m_store);
        WriteLog log(model);
        ScriptedUserInterface ui;
        StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.Form_Load")));
        model.restore(guard);

        QCOMPARE(log.writes(), writes);
        QCOMPARE(ui.shown.size(), 0);
    }

    void restartRestoresTheModeWithItsEnabling()
    {
        {
            // The inner scope destroys this model before the file is reopened.
            ImportOptionsModel before(*m_store);
            before.clickOption(2);
            before.clickOption(7);
            before.changeText3(QStringLiteral(";"));
        }
        // A new store on the same file, so the values come from the file that was written.
        SettingsStore reopened(settingsPath(), nullptr);
        ImportOptionsModel model(reopened);
        QSignalSpy selections(&model, &ImportOptionsModel::optionSelectionChanged);
        QSignalSpy enabling(&model, &ImportOptionsModel::enabledChanged);
        ScriptedUserInterface ui;
        StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.Form_Load")));
        model.restore(guard);

        QCOMPARE(enabledStates(model), kAppendState);
        QCOMPARE(model.options().createNewTable, false);
        QCOMPARE(model.options().separator(), QStringLiteral(";"));
        // A window that mirrors the signals ends in the same state.
        QCOMPARE(selections.size(), 4); // Option7 on, Option5 off, Option2 on, Option1 off
        // Eight are the append-mode rules less Frame2, which does not change; Option3's restore
        // click hits the already selected button, so it adds no selection signal.
        QCOMPARE(enabling.size(), 8);
    }

    // label is the number the recorded error must carry, as given in each row.
    void badStoredValueIsReportedAndTheRestRestored_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("label");

        QTest::newRow("option") << "Option2=maybe"
                                << "Type mismatch: the setting Option2 holds \"maybe\"." << 118;
        QTest::newRow("check box, not a number") << "Check2=yes"
                                                 << "Type mismatch: the setting Check2 holds \"yes\"." << 104;
        // A number outside the box's range is an invalid value, while text that is not a number is
        // a type mismatch.
        QTest::newRow("check box, out of range") << "Check2=7"
                                                 << "Invalid property value: the setting Check2 holds \"7\"." << 104;
        QTest::newRow("quoted fields") << "QuotedFields=maybe"
                                       << "Type mismatch: the setting QuotedFields holds \"maybe\"." << 124;
        QTest::newRow("detect types") << "DetectTypes=yes"
                                      << "Type mismatch: the setting DetectTypes holds \"yes\"." << 126;
    }

    void badStoredValueIsReportedAndTheRestRestored()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(int, label);

        // Whole groups, as the program writes them. The mode group is stored unselected, so that no click on
        // Option1 writes Option2 again before it is read.
        storeKeys({"Option5=False", "Option6=False", "Option7=True", "Option1=False", "Option2=False", "Option3=False",
                   "Option4=True", "Text3=|"});
        // Written after the whole groups, so an entry with the same key replaces its good value,
        // e.g. Option2=maybe replaces Option2=False.
        storeKeys({entry});
        ImportOptionsModel model(*m_store);
        ScriptedUserInterface ui;
        const ErrorLocation location = ErrorLocation::handler(QStringLiteral("Form2.Form_Load"));
        StepGuard guard(ui, location);
        model.restore(guard);

        // Exactly one error, shown at the Form_Load location with the row's label.
        QCOMPARE(ui.shown, QList{ScriptedUserInterface::errorShown(message, location, label)});
        // The bad key's control keeps its state; every other key is restored.
        ImportOptions expected;
        // Option7 with Text3 "|" gives the Other separator "|", and Option4 turns off names from
        // the first line; the mode stays create.
        expected.separatorChoice = SeparatorChoice::Other;
        expected.otherSeparatorText = QStringLiteral("|");
        expected.namesFromFirstLine = false;
        QVERIFY(model.options() == expected);
        QCOMPARE(enabledStates(model), kCreateState);
    }

    // The added boxes restore the state they were left in, and the options record carries them.
    void addedCheckBoxesSurviveARestart()
    {
        {
            ImportOptionsModel before(*m_store);
            before.clickQuotedFields(true);
            before.clickDetectTypes(true);
        }
        SettingsStore reopened(settingsPath(), nullptr);
        ImportOptionsModel model(reopened);
        QSignalSpy quoted(&model, &ImportOptionsModel::quotedFieldsChanged);
        QSignalSpy detect(&model, &ImportOptionsModel::detectTypesChanged);
        ScriptedUserInterface ui;
        StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.Form_Load")));
        model.restore(guard);
        QCOMPARE(QList<bool>({model.quotedFields(), model.detectTypes()}), QList<bool>({true, true}));
        // One signal each, from the restore ticking a box that started unticked.
        QCOMPARE(QList<qsizetype>({quoted.size(), detect.size()}), QList<qsizetype>({1, 1}));
        QCOMPARE(QList<bool>({model.options().quotedFields, model.options().detectTypes}), QList<bool>({true, true}));
        QCOMPARE(ui.shown.size(), 0);
    }

    // DetectTypes and ParallelImports follow the mode: told after the mode's own rules, by their own signal, so
    // that those rules and their signals stay as they are.
    void detectTypesFollowsTheMode()
    {
        ImportOptionsModel model(*m_store);
        QVERIFY(model.isEnabled(OptionControl::DetectTypes));
        QVERIFY(model.isEnabled(OptionControl::ParallelImports));
        QStringList told;
        connect(&model, &ImportOptionsModel::enabledChanged, this,
                [&](OptionControl, bool) { told << QStringLiteral("rule"); });
        connect(&model, &ImportOptionsModel::addedControlEnabledChanged, this,
                [&](OptionControl control, bool enabled) {
                    const char* name = control == OptionControl::DetectTypes       ? "DetectTypes"
                                       : control == OptionControl::ParallelImports ? "ParallelImports"
                                                                                   : "?";
                    told << QStringLiteral("%1 %2").arg(name, enabled ? "on" : "off");
                });
        model.clickOption(2);
        QVERIFY(!model.isEnabled(OptionControl::DetectTypes));
        QVERIFY(!model.isEnabled(OptionControl::ParallelImports));
        model.clickOption(2); // already in append mode: nothing changes
        model.clickOption(1);
        QVERIFY(model.isEnabled(OptionControl::DetectTypes));
        QVERIFY(model.isEnabled(OptionControl::ParallelImports));
        // Switching to append tells the eight real rule changes, then the two added controls off;
        // the second Option2 click tells nothing; going back to create tells eight rules, then
        // both controls on.
        QCOMPARE(told, QStringList({"rule",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "DetectTypes off",
                                    "ParallelImports off",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "rule",
                                    "DetectTypes on",
                                    "ParallelImports on"}));
        // The box keeps its tick in append mode; the run only reads it in create mode.
        model.clickDetectTypes(true);
        model.clickOption(2);
        QVERIFY(model.options().detectTypes);
    }

    // Every layout option is written when it changes and comes back at the next start. A fresh store writes
    // nothing and leaves the plain reading.
    void layoutOptionsSurviveARestart()
    {
        TextLayout layout;
        layout.skipLines = 2;
        layout.headerLines = 3;
        layout.footerLines = 1;
        layout.quote = u'\'';
        layout.escape = u'\\';
        layout.lineEnd = LineEndChoice::Cr;
        layout.encoding = EncodingChoice::Iso8859_1;
        layout.nullText = QStringLiteral("\\N");
        layout.repairNames = true;
        {
            ImportOptionsModel fresh(*m_store);
            WriteLog log(fresh);
            ScriptedUserInterface ui;
            StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.Form_Load")));
            // On a fresh store restoreLayout writes nothing, and the record equals a default
            // ImportOptions.
            fresh.restoreLayout(guard);
            QCOMPARE(log.writes(), QStringList());
            QVERIFY(fresh.options() == ImportOptions{});
            fresh.changeLayout(layout);
            fresh.changeLayout(layout); // no change
            fresh.clickDetectLayout(true);
            // One write per changed layout field, in this order, then DetectLayout; LineEnd Cr is
            // written "cr", Iso8859_1 "iso-8859-1", and the second changeLayout adds nothing.
            QCOMPARE(log.writes(), QStringList({"SkipLines=2", "HeaderLines=3", "FooterLines=1", "QuoteChar='",
                                                "EscapeChar=\\", "LineEnd=cr", "Encoding=iso-8859-1", "NullText=\\N",
                                                "RepairNames=True", "DetectLayout=True"}));
        }
        SettingsStore reopened(settingsPath(), nullptr);
        ImportOptionsModel model(reopened);
        int told = 0;
        connect(&model, &ImportOptionsModel::layoutChanged, this, [&] { ++told; });
        ScriptedUserInterface ui;
        StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.Form_Load")));
        model.restoreLayout(guard);
        QVERIFY(model.layout() == layout);
        QCOMPARE(model.detectLayout(), true);
        QCOMPARE(told, 9); // one change per stored layout key
        QCOMPARE(ui.shown.size(), 0);
        // layout already has repairNames set, so finding layouts, which forces it on, leaves the
        // record equal to layout.
        ImportOptions expected;
        expected.layout = layout;
        expected.detectLayout = true;
        QVERIFY(model.options() == expected);
    }

    // While each file's layout is found, the run repairs names whatever the box says; the box keeps its tick.
    void findingLayoutsRepairsNames()
    {
        ImportOptionsModel model(*m_store);
        model.clickDetectLayout(true);
        // The record forces repairNames on while finding layouts, yet layout() keeps the box's own
        // false.
        QCOMPARE(QList<bool>({model.options().layout.repairNames, model.layout().repairNames}),
                 QList<bool>({true, false}));
        model.clickDetectLayout(false);
        QCOMPARE(model.options().layout.repairNames, false);
    }

    // A stored value the option does not take is reported once, at its own label after the load's other steps,
    // and the option keeps its default; the keys after it are still restored.
    void badStoredLayoutValue_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("label");

        QTest::newRow("lines to skip, negative")
            << "SkipLines=-1"
            << "Invalid property value: the setting SkipLines holds \"-1\"." << 134;
        QTest::newRow("lines to skip, a word") << "SkipLines=two"
                                               << "Type mismatch: the setting SkipLines holds \"two\"." << 134;
        QTest::newRow("header lines") << "HeaderLines=1.5"
                                      << "Type mismatch: the setting HeaderLines holds \"1.5\"." << 136;
        QTest::newRow("footer lines") << "FooterLines=-3"
                                      << "Invalid property value: the setting FooterLines holds \"-3\"." << 138;
        QTest::newRow("quote") << "QuoteChar=`"
                               << "Invalid property value: the setting QuoteChar holds \"`\"." << 140;
        QTest::newRow("escape, two characters")
            << "EscapeChar=ab"
            << "Invalid property value: the setting EscapeChar holds \"ab\"." << 142;
        QTest::newRow("line end") << "LineEnd=crlf"
                                  << "Invalid property value: the setting LineEnd holds \"crlf\"." << 144;
        QTest::newRow("encoding") << "Encoding=latin9"
                                  << "Invalid property value: the setting Encoding holds \"latin9\"." << 146;
        // An empty NullText is rejected, unlike the empty Text3, which is kept.
        QTest::newRow("NULL text, empty") << "NullText="
                                          << "Invalid property value: the setting NullText holds \"\"." << 148;
        QTest::newRow("repair names") << "RepairNames=maybe"
                                      << "Type mismatch: the setting RepairNames holds \"maybe\"." << 150;
        QTest::newRow("find layouts") << "DetectLayout=yes"
                                      << "Type mismatch: the setting DetectLayout holds \"yes\"." << 152;
        // The options added after the layout's follow it, each keeping its label.
        QTest::newRow("match names") << "MatchColumnsByName=maybe"
                                     << "Type mismatch: the setting MatchColumnsByName holds \"maybe\"." << 156;
        QTest::newRow("all or nothing") << "AllOrNothing=whole"
                                        << "Type mismatch: the setting AllOrNothing holds \"whole\"." << 160;
        // Zero files at once is an invalid value and a word is a type mismatch; both carry the
        // same label.
        QTest::newRow("files at once, none")
            << "ParallelImports=0"
            << "Invalid property value: the setting ParallelImports holds \"0\"." << 162;
        QTest::newRow("files at once, a word") << "ParallelImports=two"
                                               << "Type mismatch: the setting ParallelImports holds \"two\"." << 162;
    }

    void badStoredLayoutValue()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(int, label);

        // One good value beside it, restored whatever comes before or after it.
        const bool badNullText = entry.startsWith(u"NullText");
        // The good value is NullText=NA, except in the NullText row, where Encoding=utf-8 takes
        // its place so the two keys differ; the bad entry is written after it.
        storeKeys({badNullText ? QStringLiteral("Encoding=utf-8") : QStringLiteral("NullText=NA"), entry});
        ImportOptionsModel model(*m_store);
        ScriptedUserInterface ui;
        const ErrorLocation location = ErrorLocation::handler(QStringLiteral("Form2.Form_Load"));
        StepGuard guard(ui, location);
        model.restoreLayout(guard);
        // Both restores run under one guard, and exactly one error is expected across the two.
        model.restoreAppendOptions(guard);

        QCOMPARE(ui.shown, QList{ScriptedUserInterface::errorShown(message, location, label)});
        // A default layout apart from the good value: Encoding utf-8 maps to Utf8, NullText NA
        // stays as text.
        TextLayout expected;
        if (badNullText)
            expected.encoding = EncodingChoice::Utf8;
        else
            expected.nullText = QStringLiteral("NA");
        QVERIFY(model.layout() == expected);
        // Finding layouts stays at its unticked default, including in the row where its stored
        // value is bad.
        QCOMPARE(model.detectLayout(), false);
    }

    // "Use these settings" of the preview: the separator, quoted fields and the layout found become the options
    // (written, so that the next start has them), names are repaired, and finding layouts is switched off.
    void foundLayoutBecomesTheOptions_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<FoundLayout>("found");
        QTest::addColumn<ImportOptions>("expected");

        FoundLayout tabs;
        tabs.judged = true;
        tabs.separatorChoice = SeparatorChoice::Other;
        tabs.otherSeparatorText = QStringLiteral("{TAB}");
        tabs.layout.skipLines = 2;
        tabs.layout.footerLines = 1;
        tabs.layout.nullText = QStringLiteral("NA");
        ImportOptions tabsOptions;
        tabsOptions.separatorChoice = SeparatorChoice::Other;
        tabsOptions.otherSeparatorText = QStringLiteral("{TAB}");
        tabsOptions.layout = tabs.layout;
        tabsOptions.layout.repairNames = true;
        // The box ticked beforehand ends at the record's default, because the found layout's
        // quoted-fields value replaces it.
        QTest::newRow("tab, preamble, footer") << QStringList{"QuotedFields=1"} << tabs << tabsOptions;

        FoundLayout quoted;
        quoted.judged = true;
        quoted.separatorChoice = SeparatorChoice::Comma;
        quoted.quotedFields = true;
        quoted.layout.escape = u'\\';
        quoted.layout.lineEnd = LineEndChoice::Cr;
        quoted.layout.encoding = EncodingChoice::Windows1252;
        ImportOptions quotedOptions;
        quotedOptions.separatorChoice = SeparatorChoice::Comma;
        quotedOptions.otherSeparatorText = QStringLiteral(";");
        quotedOptions.quotedFields = true;
        quotedOptions.layout = quoted.layout;
        quotedOptions.layout.repairNames = true;
        // The found Comma replaces Other, while otherSeparatorText keeps the ";" typed before,
        // since the choice no longer uses it.
        QTest::newRow("comma, double quotes, escapes, CR")
            << QStringList{"Option7", "Text3=;"} << quoted << quotedOptions;

        FoundLayout apostrophes;
        apostrophes.judged = true;
        apostrophes.separatorChoice = SeparatorChoice::CommaSpace;
        apostrophes.layout.quote = u'\'';
        apostrophes.layout.headerLines = 0;
        ImportOptions apostrophesOptions;
        apostrophesOptions.otherSeparatorText = QStringLiteral(";");
        apostrophesOptions.layout = apostrophes.layout;
        apostrophesOptions.layout.repairNames = true;
        // The record's default separator choice is the comma-space that was found, replacing the
        // comma Option6 chose.
        QTest::newRow("comma-space, apostrophes, no header")
            << QStringList{"Option6", "Text3=;"} << apostrophes << apostrophesOptions;
    }

    void foundLayoutBecomesTheOptions()
    {
        QFETCH(QStringList, before);
        QFETCH(FoundLayout, found);
        QFETCH(ImportOptions, expected);

        {
            ImportOptionsModel model(*m_store);
            for (const QString& action : before)
                perform(model, action);
            model.clickDetectLayout(true);
            model.useFoundLayout(found);
            QVERIFY(model.options() == expected);
            QCOMPARE(model.detectLayout(), false);
        }
        SettingsStore reopened(settingsPath(), nullptr);
        ImportOptionsModel model(reopened);
        ScriptedUserInterface ui;
        StepGuard guard(ui, ErrorLocation::handler(QStringLiteral("Form2.Form_Load")));
        // Both restores are needed: restore brings back the separator and quoted fields, and
        // restoreLayout brings back the layout with repaired names and finding layouts off.
        model.restore(guard);
        model.restoreLayout(guard);
        QVERIFY(model.options() == expected);
        QCOMPARE(ui.shown.size(), 0);
    }

    // What a person changed from its default, they gave: those parts stay as given when layouts are found.
    void partsNotAtDefault_data()
    {
        QTest::addColumn<ImportOptions>("options");
        QTest::addColumn<unsigned>("parts");

        // Builds default options with one change applied, so each row's bits come from that change
        // alone.
        const auto with = [](const std::function<void(ImportOptions&)>& change) {
            ImportOptions options;
            change(options);
            return options;
        };
        QTest::newRow("defaults") << ImportOptions{} << 0u;
        QTest::newRow("comma") << with([](ImportOptions& o) { o.separatorChoice = SeparatorChoice::Comma; })
                               << unsigned(SeparatorPart);
        QTest::newRow("other") << with([](ImportOptions& o) { o.separatorChoice = SeparatorChoice::Other; })
                               << unsigned(SeparatorPart);
        // Separator text alone, with the default choice, is no part.
        QTest::newRow("other separator text alone")
            << with([](ImportOptions& o) { o.otherSeparatorText = QStringLiteral("|"); }) << 0u;
        QTest::newRow("quoted fields") << with([](ImportOptions& o) { o.quotedFields = true; }) << unsigned(QuotePart);
        QTest::newRow("quote character") << with([](ImportOptions& o) { o.layout.quote = u'\''; })
                                         << unsigned(QuotePart);
        QTest::newRow("every layout part") << with([](ImportOptions& o) {
            o.layout.skipLines = 1;
            o.layout.headerLines = 0;
            o.layout.footerLines = 2;
            o.layout.escape = u'\\';
            // Auto line ends and zero header lines each count as a part, so neither is the
            // default.
            o.layout.lineEnd = LineEndChoice::Auto;
            o.layout.encoding = EncodingChoice::Utf16BigEndian;
            o.layout.nullText = QStringLiteral("NULL");
        })
                                           << unsigned(SkipLinesPart | HeaderLinesPart | FooterLinesPart | EscapePart |
                                                       LineEndPart | EncodingPart | NullTextPart);
        // These fields give no part bits even when they differ from the default.
        QTest::newRow("repaired names and the rest of the options are no part") << with([](ImportOptions& o) {
            o.layout.repairNames = true;
            o.detectTypes = true;
            o.createNewTable = false;
            o.skipFirstLine = 1;
        }) << 0u;
    }

    void partsNotAtDefault()
    {
        QFETCH(ImportOptions, options);
        QFETCH(unsigned, parts);
        // The result is a bitmask of the part flags, compared as unsigned.
        QCOMPARE(quarrymark::partsNotAtDefault(options), parts);
    }

private:
    // Puts "Key=text" entries into the store as they stand.
    void storeKeys(const QStringList& entries)
    {
        for (const QString& entry : entries) {
            // The key is the text before the first '=', and the value is everything after it, so
            // an '=' inside a value is kept.
            const QString key = entry.section(u'=', 0, 0);
            // Writes under each definition whose name matches; a key with no matching definition
            // is skipped.
            for (const SettingDefinition& definition : settingDefinitions()) {
                if (key == QLatin1String(definition.name))
                    m_store->writeText(definition.key, entry.section(u'=', 1));
            }
        }
    }

    // Lies in m_dir, so it is valid only after init has built the directory.
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("settings.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_store;
};

QUARRYMARK_TEST(ImportOptionsModelTest)
#include "tst_importoptionsmodel.moc"
