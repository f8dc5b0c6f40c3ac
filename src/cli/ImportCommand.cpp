#include "ImportCommand.h"

#include "CommandLine.h"
#include "CommandOptions.h"
#include "Terminal.h"
#include "TerminalUserInterface.h"

#include "db/StoredLogin.h"
#include "db/TableListModel.h"
#include "import/ImportRun.h"
#include "import/LayoutFlags.h"
#include "import/RunLog.h"
#include "import/RunResume.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "platform/StepGuard.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <cstdio>

namespace quarrymark::cli {
namespace {

// The run's view of the command line: the files as given (full paths), the options fixed before the run,
// the table list filled from the server, and the login.
class CommandContext : public ImportRunContext
{
public:
    CommandContext(QStringList files, ImportOptions options, TableListModel& tables, ConnectionSettings login)
        : m_files(std::move(files)), m_options(std::move(options)), m_tables(tables), m_login(std::move(login))
    {
    }

    int fileCount() const override { return int(m_files.size()); }
    QString filePath(int position) const override { return m_files.at(position - 1); }
    ImportOptions options() const override
    {
        ImportOptions options = m_options;
        options.appendTable = m_tables.selectedIndex();
        return options;
    }
    QStringList tableList() const override { return m_tables.entries(); }
    QString selectedTable() const override { return m_tables.selectedText(); }
    // The selection stays on the append table, as in the window.
    void addTableAtTop(const QString& name) override { m_tables.addAtTop(name); }
    ConnectionSettings connectionSettings() const override { return m_login; }

private:
    QStringList m_files;
    ImportOptions m_options;
    TableListModel& m_tables;
    ConnectionSettings m_login;
};

int badUsage(const QString& error)
{
    writeStandardError(QStringLiteral("quarrymark-import: %1\n\n%2").arg(error, helpText()));
    return kBadUsage;
}

void writeStandardOutput(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The password, and whether any was found: from standard input when asked, else the stored one (which belongs
// to the stored login and is never sent to another server, port or user), else typed at the terminal.
struct Password
{
    QString text;
    bool found = true;
};

Password password(const CommandLine& command, const ConnectionSettings& login, const ConnectionSettings& stored,
                  SettingsStore& store)
{
    if (command.passwordFromStdin)
        return {readStandardInputLine()};
    const bool storedLogin = login.server == stored.server && login.port == stored.port && login.user == stored.user;
    if (storedLogin && store.contains(SettingKey::MyPassword))
        return {store.readText(SettingKey::MyPassword)};
    if (const std::optional<QString> typed =
            askWithoutEcho(QStringLiteral("Password for %1 on %2: ").arg(login.user, login.server)))
        return {*typed};
    return {QString(), false};
}

// --report: the run report's JSON, as report.json holds it, copied to a file or to standard output.
bool copyReport(const QString& target, const RunReport& report, TerminalUserInterface& ui)
{
    const QByteArray json = QJsonDocument(runReportJson(report)).toJson();
    if (target == u"-") {
        writeStandardOutput(json);
        return true;
    }
    const QString failure = saveWholeFile(target, json);
    if (failure.isEmpty())
        return true;
    ui.note(QStringLiteral("could not write the run report to %1: %2").arg(target, failure));
    return false;
}

int exitStatus(const TerminalUserInterface& ui, bool reportCopied)
{
    const std::optional<RunReport>& report = ui.runReport();
    // A Ctrl+C that came when nothing was left to send stopped nothing: the run's own report says whether it did.
    if (report ? report->cancelled : interrupted())
        return kInterrupted;
    // No report: the run ended at one of its checks before the first file.
    if (!report || !reportCopied || ui.reportsShown() > 0)
        return kSomethingNotStored;
    // An empty file had no line to lose: the summary and the report say it was empty. A resumed run's file that
    // the run before it had finished counts as that run left it.
    for (const FileReport& file : report->files) {
        const FileOutcome outcome = file.outcome == FileOutcome::SettledEarlier
                                        ? file.earlierOutcome.value_or(FileOutcome::NotStarted)
                                        : file.outcome;
        const bool complete = outcome == FileOutcome::Imported || outcome == FileOutcome::EmptyFile;
        if (!complete || file.linesRefused > 0 || file.linesSkipped > 0)
            return kSomethingNotStored;
    }
    return kEverythingStored;
}

} // namespace

int runImportCommand(const QStringList& arguments)
{
    const CommandLine command = parseCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Action::Help:
        writeStandardOutput(helpText().toUtf8());
        return kEverythingStored;
    case CommandLine::Action::Version:
        writeStandardOutput(versionText().toUtf8());
        return kEverythingStored;
    case CommandLine::Action::BadUsage:
        return badUsage(command.error);
    case CommandLine::Action::Import:
        break;
    }
    watchForInterrupt();

    // The run knows each file by its full path, as the window's list does; people see them as they gave them.
    TerminalUserInterface::Setup setup;
    QStringList files;
    for (const QString& given : command.files) {
        const QString path = QFileInfo(given).absoluteFilePath();
        files.append(path);
        setup.givenNames.insert(path, given);
    }
    setup.quiet = command.quiet;
    setup.progressLine = standardErrorIsTerminal();
    setup.columnNames = command.columnNames;
    TerminalUserInterface ui(std::move(setup));

    KeychainSecretStore secrets;
    SettingsStore store(&secrets, SettingsWrites::InMemory);
    const CommandOptions options = readOptions(command, store, ui);
    // A resume takes its options from its report: the stored ones have no say, nor their faults.
    if (!options.usageError.isEmpty() && !command.resumeReport)
        return badUsage(options.usageError);
    // A resume signs in where the run it resumes did.
    std::optional<RecordedRun> resumed;
    if (command.resumeReport) {
        QString error;
        resumed = readRunReport(*command.resumeReport, error);
        if (!resumed) {
            ui.note(QStringLiteral("cannot resume: the run report %1 could not be read: %2")
                        .arg(*command.resumeReport, error));
            return kSomethingNotStored;
        }
        ui.note(QStringLiteral("resuming the run of %1").arg(*command.resumeReport), false);
    } else {
        ui.note(optionsLine(command, options), false);
    }

    // The stored password is read only where it is needed, and only for its own login.
    const StoredLogin storedLogin(store);
    ConnectionSettings stored;
    for (const LoginField field : {LoginField::Server, LoginField::User, LoginField::Database, LoginField::Port})
        fieldOf(stored, field) = storedLogin.read(field);
    ConnectionSettings login = stored;
    login.server = command.server.value_or(stored.server);
    login.port = command.port.value_or(stored.port);
    login.user = command.user.value_or(stored.user);
    login.database = command.database.value_or(stored.database);
    if (resumed) {
        login.server = resumed->report.server;
        login.port = resumed->report.port;
        login.database = resumed->report.database;
    }
    const Password given = password(command, login, stored, store);
    login.password = given.text;

    // As "Next >" does before the main window shows: the table list comes from the server, so that names
    // already taken are known.
    TableListModel tables;
    StepGuard connect(ui, ErrorLocation::handler(QStringLiteral("ImportCommand.Connect")));
    if (!connect.step(100, [&] { FillTableList(tables, login, ui); })) {
        ui.note(QStringLiteral("no connection to the database %1 on %2, port %3, as %4")
                    .arg(login.database, login.server, login.port, login.user));
        if (!given.found)
            ui.note(QStringLiteral("no password was given: none is stored for this login and standard input is no "
                                   "terminal to ask on (see --password-stdin)"));
        return kNoConnection;
    }
    if (command.appendTable) {
        const int index = int(tables.entries().indexOf(*command.appendTable));
        // A table the window would not list cannot be chosen here either; the run then says so.
        if (index >= 0)
            tables.setSelectedIndex(index);
        else if (IsSystemTableName(*command.appendTable))
            ui.note(QStringLiteral("tables whose names begin with \"sys\" are not offered for appending: %1")
                        .arg(*command.appendTable));
        else
            ui.note(QStringLiteral("the database %1 has no table %2 to append to")
                        .arg(login.database, *command.appendTable));
    }

    CommandContext context(files, options.options, tables, login);
    stopRunOnInterrupt();
    if (command.resumeReport) {
        const ResumeEnd end = ResumeRun(*command.resumeReport, context, ui, command.assumeInDoubt);
        switch (end.status) {
        case ResumeEnd::Status::Ran:
            break;
        case ResumeEnd::Status::NothingToDo:
            return kEverythingStored;
        case ResumeEnd::Status::Refused:
            return kSomethingNotStored;
        case ResumeEnd::Status::InDoubtAsked:
            ui.note(QStringLiteral("cannot resume: %1. Look at the table, then resume with --assume-in-doubt stored "
                                   "or --assume-in-doubt not-stored; nothing was sent")
                        .arg(end.message));
            return kSomethingNotStored;
        }
    } else {
        RunImport(context, ui);
    }

    bool reportCopied = true;
    if (command.reportFile) {
        if (const std::optional<RunReport>& report = ui.runReport()) {
            reportCopied = copyReport(*command.reportFile, *report, ui);
            ui.showLayouts(*report);
        } else
            ui.note(QStringLiteral("no run report: the run ended before its first file"));
    }
    return exitStatus(ui, reportCopied);
}

} // namespace quarrymark::cli
