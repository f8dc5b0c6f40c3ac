/*
 * Wraps one client-library connection handle and two ways of talking to it: plain calls that throw
 * a Failure, and batched statements whose refusal comes back in a StatementsOutcome. With
 * nonBlocking set, each exchange goes through the library's start and continue calls, which
 * waitFor drives by polling the socket in 10 ms slices and running the wait hook between them.
 * LOAD DATA LOCAL and bound-row runs are split into start, advance and finish; m_pending and
 * m_pendingStatus carry the unfinished call between those steps, so nothing else may be sent until
 * the finish.
 */
#include "Connection.h"

#include "ConnectionString.h"
#include "Failure.h"
#include "LocalInfile.h"
#include "ServerErrors.h"
#include "TextDecoding.h"

#include <errmsg.h>
#include <mysql.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <thread>

#include <poll.h>

namespace quarrymark {
namespace {

// An empty text means the library's default port; "3306" gives 3306, while "70000", "-1" or "abc"
// is refused with a Failure.
unsigned int parsePort(const QString& text)
{
    if (text.isEmpty())
        return 0; // the client library's default port
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port > 65535)
        throw Failure(QStringLiteral("Invalid port number: \"%1\".").arg(text));
    return port;
}

// The client library takes the values as C strings: a NUL would cut one short and, say, log in with the
// first part of a password.
void requireNoNul(const ConnectionSettings& settings)
{
    const std::pair<const QString*, const char*> values[] = {{&settings.server, "server"},
                                                             {&settings.user, "user name"},
                                                             {&settings.password, "password"},
                                                             {&settings.database, "database"},
                                                             {&settings.port, "port"}};
    for (const auto& [value, name] : values) {
        if (value->contains(QChar(0)))
            throw Failure(QStringLiteral("The %1 holds a NUL character, which cannot be sent to the server.")
                              .arg(QLatin1String(name)));
    }
}

QString errorText(MYSQL* mysql)
{
    return utf8ToText(mysql_error(mysql));
}

// ServerErrors keeps its own copies of these numbers; these checks stop the build if they differ
// from the library's.
static_assert(servererror::kServerGone == CR_SERVER_GONE_ERROR && servererror::kServerLost == CR_SERVER_LOST);
static_assert(servererror::kNotImplemented == CR_NOT_IMPLEMENTED);

// The socket to watch for what the client library waits for (its MYSQL_WAIT_* status).
pollfd socketToWatch(MYSQL* mysql, int status)
{
    // Zero-initialized, so revents starts clear and events holds only the bits added below; a
    // timeout request adds nothing here, as waitFor handles it by its own limit.
    pollfd socket{};
    socket.fd = mysql_get_socket(mysql);
    if (status & MYSQL_WAIT_READ)
        socket.events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE)
        socket.events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT)
        socket.events |= POLLPRI;
    return socket;
}

// What a watched socket is ready for, in the library's terms. A socket in error is handed back as ready:
// the library reads the failure from it.
int readiness(const pollfd& socket, int status)
{
    int ready = 0;
    if (socket.revents & POLLIN)
        ready |= MYSQL_WAIT_READ;
    if (socket.revents & POLLOUT)
        ready |= MYSQL_WAIT_WRITE;
    if (socket.revents & POLLPRI)
        ready |= MYSQL_WAIT_EXCEPT;
    // Example: waiting for READ when the peer hangs up gives POLLHUP alone, which becomes READ, so
    // the library's next continue call meets the closed socket.
    if (socket.revents & (POLLERR | POLLHUP | POLLNVAL))
        ready |= status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
    return ready;
}

// Frees a stored result on every path, including when fail() throws right after it is taken.
struct ResultDeleter
{
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultDeleter>;

} // namespace

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

// Closes first, so reopening drops the old handle and its kept statement; the string is parsed and
// checked before mysql_init, so bad input allocates nothing.
void Connection::open(const QString& connectionString, const SessionSetup& setup)
{
    close();
    const ConnectionSettings settings = parseConnectionString(connectionString);
    requireNoNul(settings);
    const unsigned int port = parsePort(settings.port);

    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw Failure(QStringLiteral("Out of memory while creating a connection."));
    // mysql_options reads these through pointers to unsigned int, hence the local copies.
    const unsigned int connectTimeout = setup.connectSeconds;
    const unsigned int readTimeout = setup.readSeconds;
    const unsigned int writeTimeout = setup.writeSeconds;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (setup.nonBlocking)
        mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr);
    const unsigned int localInfile = setup.localInfile ? 1 : 0;
    mysql_options(mysql, MYSQL_OPT_LOCAL_INFILE, &localInfile);

    const QByteArray server = settings.server.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray database = settings.database.toUtf8();
    // An empty database becomes nullptr, meaning no default database; multi-statement texts are
    // enabled only when the setup asks for them.
    if (!mysql_real_connect(mysql, server.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(), port, nullptr,
                            setup.multiStatements ? CLIENT_MULTI_STATEMENTS : 0)) {
        // Message and code are read before mysql_close frees the handle that holds them.
        const QString message = errorText(mysql);
        const unsigned int code = mysql_errno(mysql);
        mysql_close(mysql);
        throw Failure(message, code);
    }
    // Stored only after a successful connect, so a failed open leaves the object closed.
    m_mysql = mysql;
    m_nonBlocking = setup.nonBlocking;
    if (setup.localInfile) {
        // From the start, a request for a local file is answered by our callbacks, which serve only the rows of
        // startLocalData: the client library's own would read any file the server names.
        m_localInfile = std::make_unique<LocalInfileSource>();
        mysql_set_local_infile_handler(mysql, localinfile::init, localinfile::read, localinfile::end,
                                       localinfile::error, m_localInfile.get());
    }
}

void Connection::prepareForThreads()
{
    mysql_library_init(0, nullptr, nullptr);
}

void Connection::threadEnded()
{
    mysql_thread_end();
}

void Connection::close()
{
    // The library keeps a list of the connection's statements: the one kept goes first.
    releaseBoundStatement();
    if (m_mysql) {
        mysql_close(m_mysql);
        // Null afterwards, so a second close does nothing more.
        m_mysql = nullptr;
    }
}

MYSQL* Connection::requireOpen() const
{
    if (!m_mysql)
        throw Failure(QStringLiteral("Operation is not allowed when the connection is closed."));
    return m_mysql;
}

// Throws the message and number of the connection's most recent failed call; callers use it right
// after that call.
void Connection::fail() const
{
    throw Failure(errorText(m_mysql), mysql_errno(m_mysql));
}

template <typename Start, typename Continue> void Connection::waitFor(Start start, Continue proceed)
{
    // The client library says what it waits for; the socket is watched in short slices, and between them the
    // hook runs (the window's events, say).
    constexpr int kSliceMs = 10;
    int status = start();
    while (status != 0) {
        pollfd socket = socketToWatch(m_mysql, status);
        // With MYSQL_WAIT_TIMEOUT the library gives its remaining time; without it the limit is -1
        // and only the socket ends the wait.
        const qint64 limitMs = (status & MYSQL_WAIT_TIMEOUT) ? qint64(mysql_get_timeout_value_ms(m_mysql)) : -1;
        QElapsedTimer waited;
        waited.start();
        int ready = 0;
        for (;;) {
            // Example: a 25 ms limit with 20 ms elapsed gives a 5 ms slice; past the limit the
            // clamp gives 0, the poll returns at once and the timeout check below fires.
            const int slice =
                limitMs < 0 ? kSliceMs : int(std::clamp(limitMs - waited.elapsed(), 0LL, qint64(kSliceMs)));
            const int events = ::poll(&socket, 1, slice);
            if (events > 0) {
                ready = readiness(socket, status);
                break;
            }
            // EINTR counts as an empty slice and is retried; any other poll error hands the
            // library its read and write bits so its own call reports the failure.
            if (events < 0 && errno != EINTR) {
                ready = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
                break;
            }
            if (limitMs >= 0 && waited.elapsed() >= limitMs) {
                ready = MYSQL_WAIT_TIMEOUT;
                break;
            }
            // The hook runs only after a slice in which nothing was ready, so an exchange that
            // completes at once never calls it.
            if (m_waitHook)
                m_waitHook();
        }
        // The continue call returns the next wait status; 0 ends the loop.
        status = proceed(ready);
    }
}

void Connection::pause(std::chrono::milliseconds duration)
{
    // In the same slices as a wait for the server, so that the window stays as lively.
    constexpr qint64 kSliceMs = 10;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        // Measured from elapsed time, not counted sleeps, so an oversleep shortens later slices.
        // Example: 25 ms sleeps 10, 10 and 5 with the hook after each; 0 returns at once without
        // the hook.
        const qint64 leftMs = qint64(duration.count()) - waited.elapsed();
        if (leftMs <= 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(leftMs, kSliceMs)));
        if (m_waitHook)
            m_waitHook();
    }
}

void Connection::query(const QString& sql)
{
    MYSQL* mysql = requireOpen();
    // The UTF-8 bytes must stay alive through the whole non-blocking exchange, which waitFor
    // finishes before this function returns.
    const QByteArray text = sql.toUtf8();
    int failed = 0;
    if (m_nonBlocking) {
        waitFor([&] { return mysql_real_query_start(&failed, mysql, text.constData(), text.size()); },
                [&](int ready) { return mysql_real_query_cont(&failed, mysql, ready); });
    } else {
        failed = mysql_real_query(mysql, text.constData(), static_cast<unsigned long>(text.size()));
    }
    if (failed != 0)
        fail();
}

void Connection::execute(const QString& sql)
{
    query(sql);
    ResultPtr result(mysql_store_result(m_mysql));
    // A null result is normal for a statement without a result set (field count 0); with columns
    // expected it means reading the result failed.
    if (!result && mysql_field_count(m_mysql) != 0)
        fail();
}

int Connection::columnCount(const QString& sql)
{
    MYSQL* mysql = requireOpen();
    // Every failure path below closes the statement before throwing, and the message is copied out
    // first because closing frees it.
    MYSQL_STMT* statement = mysql_stmt_init(mysql);
    if (!statement)
        fail();
    const QByteArray text = sql.toUtf8();
    if (mysql_stmt_prepare(statement, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        const QString message = utf8ToText(mysql_stmt_error(statement));
        const unsigned int code = mysql_stmt_errno(statement);
        mysql_stmt_close(statement);
        throw Failure(message, code);
    }
    // 0 for a statement that gives no result set.
    const int count = static_cast<int>(mysql_stmt_field_count(statement));
    mysql_stmt_close(statement);
    return count;
}

QStringList Connection::firstColumn(const QString& sql)
{
    QStringList values;
    // row.value(0) of a SQL NULL is a null QVariant, which comes out as an empty string.
    for (const QVariantList& row : rows(sql))
        values.append(row.value(0).toString());
    return values;
}

QList<QVariantList> Connection::rows(const QString& sql)
{
    query(sql);
    ResultPtr result(mysql_store_result(m_mysql));
    if (!result) {
        if (mysql_field_count(m_mysql) != 0)
            fail();
        return {};
    }
    const unsigned int columns = mysql_num_fields(result.get());
    QList<QVariantList> table;
    // The stored result knows its row count, so the list is sized once.
    table.reserve(static_cast<qsizetype>(mysql_num_rows(result.get())));
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
        // Lengths are used rather than the text's end, so values holding NUL bytes arrive whole; a
        // null pointer in row marks SQL NULL.
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        QVariantList values;
        values.reserve(columns);
        for (unsigned int c = 0; c < columns; ++c) {
            if (row[c])
                values.append(utf8ToText(QByteArrayView(row[c], static_cast<qsizetype>(lengths[c]))));
            else
                values.append(QVariant());
        }
        table.append(values);
    }
    return table;
}

void Connection::sendStatements(const QByteArray& text)
{
    MYSQL* mysql = requireOpen();
    int failed = 0;
    if (m_nonBlocking) {
        waitFor([&] { return mysql_send_query_start(&failed, mysql, text.constData(), text.size()); },
                [&](int ready) { return mysql_send_query_cont(&failed, mysql, ready); });
    } else {
        failed = mysql_send_query(mysql, text.constData(), static_cast<unsigned long>(text.size()));
    }
    // Unlike query, a failure is not thrown but remembered, for readStatementsOutcome or
    // finishLocalData to report as a refusal.
    m_sendFailed = failed != 0;
}

bool Connection::readQueryResult()
{
    my_bool failed = 0;
    if (m_nonBlocking) {
        waitFor([&] { return mysql_read_query_result_start(&failed, m_mysql); },
                [&](int ready) { return mysql_read_query_result_cont(&failed, m_mysql, ready); });
    } else {
        failed = mysql_read_query_result(m_mysql);
    }
    return failed == 0;
}

// As in the client library: -1 when no result follows, 0 when the next statement's result is
// ready, above 0 when that statement failed.
int Connection::nextResult()
{
    int status = 0;
    if (m_nonBlocking) {
        waitFor([&] { return mysql_next_result_start(&status, m_mysql); },
                [&](int ready) { return mysql_next_result_cont(&status, m_mysql, ready); });
    } else {
        status = mysql_next_result(m_mysql);
    }
    return status;
}

StatementsOutcome Connection::readStatementsOutcome()
{
    requireOpen();
    // When sending failed, the short-circuit skips reading a result that was never asked for.
    return outcomeAfterRead(!m_sendFailed && readQueryResult());
}

StatementsOutcome Connection::outcomeAfterRead(bool read)
{
    MYSQL* mysql = m_mysql;
    StatementsOutcome outcome;
    const auto refuse = [&] {
        outcome.refused = true;
        outcome.error = errorText(mysql);
        outcome.errorCode = mysql_errno(mysql);
        outcome.connectionLost = lostConnection();
    };
    // m_sendFailed is cleared so the next text starts clean; the refusal is then of the first
    // statement, with succeeded 0.
    if (!read) {
        m_sendFailed = false;
        refuse();
        return outcome;
    }
    for (;;) {
        // Each result is stored and freed before asking for the next, since the library does not
        // move past an unread one.
        const ResultPtr discarded(mysql_store_result(mysql));
        ++outcome.succeeded;
        // affectedRows and warnings are overwritten on each pass, so they end as the last
        // statement's; affectedEach keeps every one.
        outcome.affectedRows = mysql_affected_rows(mysql);
        outcome.affectedEach.push_back(outcome.affectedRows);
        outcome.warnings = mysql_warning_count(mysql);
        // Example: "A; B; C" with B refused: the first pass counts A, nextResult is positive, and
        // the outcome has succeeded 1, one entry in affectedEach and B's error.
        const int status = nextResult();
        if (status < 0)
            return outcome;
        if (status > 0) {
            refuse();
            return outcome;
        }
    }
}

void Connection::startLocalData(const QByteArray& statement, const QByteArray& fileName, QByteArrayView data)
{
    MYSQL* mysql = requireOpen();
    if (!m_localInfile)
        throw Failure(QStringLiteral("This connection does not send local data."));
    *m_localInfile = LocalInfileSource{fileName, data};
    // The source above is refilled in place, so the pointer handed to the library at open stays
    // valid; m_pending is set before sending so that finishLocalData is allowed even when the send
    // fails.
    m_pending = Pending::LocalData;
    m_pendingStatus = 0;
    m_localDataFailed = 0;
    sendStatements(statement);
    // A failed send starts no read; finishLocalData reports it from m_sendFailed.
    if (m_sendFailed)
        return;
    // Non-blocking, the status says what the library waits for next (0 if the statement already
    // ended); blocking, the whole run, data included, happens here.
    if (m_nonBlocking)
        m_pendingStatus = mysql_read_query_result_start(&m_localDataFailed, mysql);
    else
        m_localDataFailed = mysql_read_query_result(mysql);
}

int Connection::continuePending(int ready)
{
    // Any pending kind other than LocalData is taken as bound rows; advance and finishPending
    // reach here only with something pending.
    if (m_pending == Pending::LocalData)
        return mysql_read_query_result_cont(&m_localDataFailed, m_mysql, ready);
    return mysql_stmt_execute_cont(&m_boundRowsFailed, m_boundStatement, ready);
}

void Connection::advance()
{
    // Only as far as the socket lets it go now: never a wait.
    while (m_pending != Pending::None && m_pendingStatus != 0) {
        // Keeps stepping while the socket is ready at once, so one call can cover several
        // exchanges.
        pollfd socket = socketToWatch(m_mysql, m_pendingStatus);
        // A zero timeout: nothing ready means returning with the status kept for the next advance
        // or finish.
        if (::poll(&socket, 1, 0) <= 0)
            return;
        const int ready = readiness(socket, m_pendingStatus);
        if (ready == 0)
            return;
        m_pendingStatus = continuePending(ready);
    }
}

void Connection::finishPending()
{
    if (m_pendingStatus != 0) {
        // The start step only returns the stored status, so the wait resumes exactly where advance
        // left off.
        waitFor([&] { return m_pendingStatus; }, [&](int ready) { return continuePending(ready); });
        m_pendingStatus = 0;
    }
    // Back to None, so a second finish throws.
    m_pending = Pending::None;
}

StatementsOutcome Connection::finishLocalData()
{
    requireOpen();
    if (m_pending != Pending::LocalData)
        throw Failure(QStringLiteral("No local data is on its way."));
    // A text that was never sent has no library call to wait for.
    if (m_sendFailed)
        m_pendingStatus = 0;
    finishPending();
    // A first result read without failure lets outcomeAfterRead walk the rest as
    // readStatementsOutcome would.
    StatementsOutcome outcome = outcomeAfterRead(!m_sendFailed && m_localDataFailed == 0);
    // Nothing of this statement's is served again: a later request finds no name that matches.
    *m_localInfile = LocalInfileSource{};
    return outcome;
}

bool Connection::takesBoundRows() const
{
    MYSQL* mysql = requireOpen();
    unsigned long capabilities = 0;
    unsigned long long extended = 0;
    mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities);
    // The extended value holds the upper 32 bits of the capability set, which is why the bulk flag
    // is shifted down before the test.
    mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended);
    // A MySQL server says so by CLIENT_MYSQL; a MariaDB server names the bulk operations among its own.
    return (capabilities & CLIENT_MYSQL) == 0 && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

void Connection::startBoundRows(const QByteArray& statement, const BoundRows& rows)
{
    MYSQL* mysql = requireOpen();
    m_pending = Pending::BoundRows;
    m_pendingStatus = 0;
    m_boundRowsFailed = 0;
    // The prepared statement is reused while the text stays the same; any other text releases it
    // and prepares anew.
    if (!m_boundStatement || m_boundStatementText != statement) {
        releaseBoundStatement();
        m_boundStatement = mysql_stmt_init(mysql);
        if (!m_boundStatement) {
            // With no statement, boundRowsRefusal reads the error from the connection instead.
            m_boundRowsFailed = 1;
            return;
        }
        int failed = 0;
        if (m_nonBlocking) {
            waitFor(
                [&] {
                    return mysql_stmt_prepare_start(&failed, m_boundStatement, statement.constData(),
                                                    static_cast<unsigned long>(statement.size()));
                },
                [&](int ready) { return mysql_stmt_prepare_cont(&failed, m_boundStatement, ready); });
        } else {
            failed = mysql_stmt_prepare(m_boundStatement, statement.constData(),
                                        static_cast<unsigned long>(statement.size()));
        }
        if (failed != 0) {
            // Kept until the outcome is read: its error is the refusal.
            m_boundRowsFailed = 1;
            return;
        }
        // Recorded only after a successful prepare; an empty text is how boundRowsRefusal
        // recognizes a statement to drop.
        m_boundStatementText = statement;
    }

    // The library reads the values a column at a time: for each, where every row's bytes start, how many
    // there are, and whether the value is NULL.
    const qsizetype rowCount = rows.rowCount();
    const int columns = rows.columns;
    // Rows arrive value by value, row after row, but the library reads column after column.
    // Example, 2 rows of 3 columns: value 3 (row 1, column 0) starts at ends[2], ends at ends[3]
    // and goes to cell 1, so column 0's bind covers cells 0 and 1.
    const qsizetype cells = rowCount * columns;
    // Members rather than locals: a non-blocking execute reads them after this function returns.
    m_boundValues.resize(size_t(cells));
    m_boundLengths.resize(size_t(cells));
    m_boundIndicators.resize(size_t(cells));
    for (qsizetype row = 0; row < rowCount; ++row) {
        for (int column = 0; column < columns; ++column) {
            const qsizetype value = row * columns + column;
            const qsizetype begin = value == 0 ? 0 : rows.ends[size_t(value - 1)];
            const size_t cell = size_t(column * rowCount + row);
            // Points into rows.data, which is why rows must not change before finishBoundRows.
            m_boundValues[cell] = rows.data.constData() + begin;
            m_boundLengths[cell] = static_cast<unsigned long>(rows.ends[size_t(value)] - begin);
            m_boundIndicators[cell] = rows.nulls[size_t(value)] ? STMT_INDICATOR_NULL : STMT_INDICATOR_NONE;
        }
    }
    std::vector<MYSQL_BIND> binds(static_cast<size_t>(columns));
    for (int column = 0; column < columns; ++column) {
        MYSQL_BIND& bind = binds[size_t(column)];
        bind = MYSQL_BIND{};
        // Every value goes as a string of explicit length; the indicator array marks NULLs row by
        // row.
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = &m_boundValues[size_t(column * rowCount)];
        bind.length = &m_boundLengths[size_t(column * rowCount)];
        bind.u.indicator = &m_boundIndicators[size_t(column * rowCount)];
    }
    // The array size tells the library that each bind points to rowCount entries rather than one;
    // a failure here is reported at finish with the statement's error.
    unsigned int arraySize = static_cast<unsigned int>(rowCount);
    if (mysql_stmt_attr_set(m_boundStatement, STMT_ATTR_ARRAY_SIZE, &arraySize) != 0 ||
        mysql_stmt_bind_param(m_boundStatement, binds.data()) != 0) {
        m_boundRowsFailed = 1;
        return;
    }
    // As in startLocalData: non-blocking leaves a status for advance and finish; blocking runs
    // every row now.
    if (m_nonBlocking)
        m_pendingStatus = mysql_stmt_execute_start(&m_boundRowsFailed, m_boundStatement);
    else
        m_boundRowsFailed = mysql_stmt_execute(m_boundStatement);
}

StatementsOutcome Connection::finishBoundRows()
{
    requireOpen();
    if (m_pending != Pending::BoundRows)
        throw Failure(QStringLiteral("No rows are on their way."));
    finishPending();
    if (m_boundRowsFailed != 0)
        return boundRowsRefusal();
    StatementsOutcome outcome;
    // One run covers every row, so succeeded is 1; affectedEach stays empty here.
    outcome.succeeded = 1;
    outcome.affectedRows = mysql_stmt_affected_rows(m_boundStatement);
    outcome.warnings = static_cast<unsigned int>(mysql_stmt_warning_count(m_boundStatement));
    return outcome;
}

StatementsOutcome Connection::boundRowsRefusal()
{
    StatementsOutcome outcome;
    outcome.refused = true;
    // Without a statement (mysql_stmt_init failed) the connection holds the error; otherwise the
    // statement does.
    if (!m_boundStatement) {
        outcome.error = errorText(m_mysql);
        outcome.errorCode = mysql_errno(m_mysql);
    } else {
        outcome.error = utf8ToText(mysql_stmt_error(m_boundStatement));
        outcome.errorCode = mysql_stmt_errno(m_boundStatement);
        // A statement the server would not prepare is not kept.
        if (m_boundStatementText.isEmpty())
            releaseBoundStatement();
    }
    // Checked on both the statement's code and the connection's, since either may carry the loss.
    outcome.connectionLost = servererror::isConnectionLost(outcome.errorCode) || lostConnection();
    return outcome;
}

void Connection::releaseBoundStatement()
{
    // Clearing the text makes the next startBoundRows prepare again; a second call finds nothing
    // to close.
    if (m_boundStatement)
        mysql_stmt_close(m_boundStatement);
    m_boundStatement = nullptr;
    m_boundStatementText.clear();
}

bool Connection::lostConnection() const
{
    // False when closed.
    return m_mysql && servererror::isConnectionLost(mysql_errno(m_mysql));
}

bool Connection::backslashEscapes() const
{
    unsigned int status = 0;
    mariadb_get_infov(requireOpen(), MARIADB_CONNECTION_SERVER_STATUS, &status);
    return (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
}

} // namespace quarrymark
