#include "FileFixtures.h"
#include "ScriptedUserInterface.h"
#include "TestDatabase.h"
#include "TestRegistry.h"
#include "TestRunContext.h"

#include "import/ImportRun.h"
#include "platform/Connection.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace quarrymark;
using quarrymark::test::GlobalSetting;
using quarrymark::test::ScriptedUserInterface;
using quarrymark::test::TestDatabase;
using quarrymark::test::TestRunContext;
using quarrymark::test::writeFile;

namespace {

// Pieces that have broken statements built as text: quotes of every kind, escapes, control characters,
// text outside ASCII and statement fragments. (A line break cannot stand inside a line of a file.)
const QStringList kPieces{
    QStringLiteral("'"),
    QStringLiteral("''"),
    QStringLiteral("\\"),
    QStringLiteral("\\'"),
    QStringLiteral("\\\\"),
    QStringLiteral("\""),
    QStringLiteral("\"\""),
    QStringLiteral("`"),
    QStringLiteral("\t"),
    QString(QChar(0)),
    QString(QChar(0x1A)),
    QString(QChar(0x01)),
    QStringLiteral("'); DROP TABLE keep; --"),
    QStringLiteral("\\'); DELETE FROM keep; #"),
    QStringLiteral("%_"),
    QStringLiteral("NULL"),
    QString::fromUtf8("Grüße"),
    QString::fromUtf8("日本語"),
    QString::fromUtf8("😀"),
    QStringLiteral("plain text"),
    QStringLiteral(" "),
    QStringLiteral("0"),
};

constexpr int kColumns = 4;
constexpr int kRows = 1200;
// No piece holds it, nor can two pieces make it.
const QString kSeparator = QStringLiteral("|#|");

QString nastyField(QRandomGenerator& random)
{
    QString field;
    const int pieces = random.bounded(4);
    for (int i = 0; i < pieces; ++i)
        field += kPieces.at(random.bounded(int(kPieces.size())));
    // A trailing backslash is the classic way out of a literal.
    if (random.bounded(8) == 0)
        field += u'\\';
    return field;
}

// What the server must hold for a field: double quotes removed, an empty value after the first is NULL.
QVariant expectedValue(const QString& field, int column)
{
    QString value = field;
    value.remove(u'"');
    if (value.isEmpty() && column > 0)
        return QVariant();
    return value;
}

} // namespace

class RoundTripTest : public QObject
{
    Q_OBJECT

private slots:
    void everyFieldArrivesAsItStands_data()
    {
        QTest::addColumn<bool>("noBackslashEscapes");
        QTest::newRow("default sql mode") << false;
        QTest::newRow("NO_BACKSLASH_ESCAPES") << true;
    }

    // Every line goes through the import as a person runs it: read from a file, built into statements and
    // sent in batches.
    void everyFieldArrivesAsItStands()
    {
        QFETCH(bool, noBackslashEscapes);
        TestDatabase database;
        Connection& connection = database.connection();
        connection.execute(QStringLiteral("CREATE TABLE keep(id INT)"));
        connection.execute(QStringLiteral("INSERT INTO keep VALUES(1)"));
        std::optional<GlobalSetting> mode;
        if (noBackslashEscapes)
            mode.emplace(QStringLiteral("sql_mode"),
                         connection.firstColumn(QStringLiteral("SELECT @@GLOBAL.sql_mode")).value(0) +
                             QStringLiteral(",NO_BACKSLASH_ESCAPES"));

        QRandomGenerator random(20261213);
        QList<QVariantList> expected;
        QString text = QStringList({"c1", "c2", "c3", "c4"}).join(kSeparator) + QStringLiteral("\r\n");
        for (int row = 0; row < kRows; ++row) {
            QStringList fields;
            QVariantList values;
            for (int column = 0; column < kColumns; ++column) {
                QString field = nastyField(random);
                if (column == 0)
                    field.prepend(QString::number(row) + u'|');
                fields.append(field);
                values.append(expectedValue(field, column));
            }
            expected.append(values);
            text += fields.join(kSeparator) + QStringLiteral("\n");
        }
        QTemporaryDir folder;
        const QString path = writeFile(folder.filePath(QStringLiteral("hostile.txt")), text.toUtf8());

        TestRunContext context;
        context.settings = database.connectionSettings();
        context.files = {path};
        context.importOptions.separatorChoice = SeparatorChoice::Other;
        context.importOptions.otherSeparatorText = kSeparator;
        context.importOptions.tableNamePattern = QStringLiteral("round`trip");
        ScriptedUserInterface ui;
        RunImport(context, ui);
        QCOMPARE(ui.shown, QList<ScriptedUserInterface::Shown>({ScriptedUserInterface::messageShown("Done.")}));

        const QList<QVariantList> stored = connection.rows(
            QStringLiteral("SELECT * FROM `round``trip` ORDER BY CAST(SUBSTRING_INDEX(c1, '|', 1) AS UNSIGNED)"));
        QCOMPARE(stored.size(), expected.size());
        for (int row = 0; row < kRows; ++row)
            QCOMPARE(stored.at(row), expected.at(row));
        QCOMPARE(connection.firstColumn(QStringLiteral("SHOW TABLES")), QStringList({"keep", "round`trip"}));
        QCOMPARE(connection.rows(QStringLiteral("SELECT id FROM keep")), QList<QVariantList>({{"1"}}));
    }
};

QUARRYMARK_TEST(RoundTripTest)
#include "tst_roundtrip.moc"
