#pragma once

#include "LocalInfile.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

struct st_mysql;
struct st_mysql_stmt;

namespace quarrymark {

// How a connection is opened. Openers that set nothing get the defaults of the data-access layer.
struct SessionSetup
{
    int connectSeconds = 15;
    int readSeconds = 30;
    int writeSeconds = 30;
    // Lets one text carry several statements (sendStatements); only for texts the program built itself.
    bool multiStatements = false;
    // Waits for the server without blocking, so that a wait hook can run meanwhile (setWaitHook).
    bool nonBlocking = false;
    // Lets LOAD DATA LOCAL INFILE read rows the program serves from memory (startLocalData); never files.
    bool localInfile = false;
};

// What became of a text of several statements: the server runs them in order and stops at the first one
// it refuses.
struct StatementsOutcome
{
    int succeeded = 0; // statements that ran before the refused one (all, without one)
    bool refused = false;
    QString error;               // the refused statement's message
    unsigned int errorCode = 0;  // and the server's or client library's number for it
    bool connectionLost = false; // the refusal was the connection going away
    // Of the last statement that ran: the rows it changed and the warnings it left.
    quint64 affectedRows = 0;
    unsigned int warnings = 0;
    // The rows each statement that ran changed, in order (`succeeded` of them).
    std::vector<quint64> affectedEach{};

    bool operator==(const StatementsOutcome&) const = default;
};

// The values of many rows for one run of a prepared statement that has a placeholder per column: the bytes
// of every value one after another, and per value (row after row) where its bytes end and whether it is SQL
// NULL instead.
struct BoundRows
{
    int columns = 0;
    QByteArray data;
    std::vector<qsizetype> ends;
    std::vector<char> nulls;

    qsizetype rowCount() const { return columns > 0 ? qsizetype(ends.size()) / columns : 0; }
    void appendValue(QByteArrayView bytes)
    {
        data.append(bytes);
        ends.push_back(data.size());
        nulls.push_back(0);
    }
    void appendNull()
    {
        ends.push_back(data.size());
        nulls.push_back(1);
    }
    // No rows; the column count stays.
    void clear()
    {
        data.clear();
        ends.clear();
        nulls.clear();
    }
};

// One connection to a MySQL or MariaDB server. SQL text is sent unchanged; every failure is thrown as a
// Failure carrying the server's or the client library's own message. Closing (or destroying) the object
// closes the connection.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Before connections are opened on threads other than the window's: the client library is made ready once,
    // on the calling thread. A thread that opened connections calls threadEnded as it ends.
    static void prepareForThreads();
    static void threadEnded();

    // Opens with the values of a connection string (see parseConnectionString). utf8mb4 throughout.
    void open(const QString& connectionString, const SessionSetup& setup = {});
    bool isOpen() const { return m_mysql != nullptr; }
    void close();

    // Runs one statement; any result it gives is read and dropped.
    void execute(const QString& sql);
    // The number of columns the query's result has. The query is prepared, not run, so no rows travel.
    int columnCount(const QString& sql);
    // The first column of every row of the query's result, in the server's order.
    QStringList firstColumn(const QString& sql);
    // Every row of the query's result; SQL NULL is a null QVariant, every other value a QString.
    QList<QVariantList> rows(const QString& sql);

    // Sends a text of several statements without waiting for them to run, so that the next text can be
    // prepared meanwhile; readStatementsOutcome() waits for them. Needs SessionSetup::multiStatements.
    // A text that cannot be sent comes back as a refusal of its first statement.
    void sendStatements(const QByteArray& text);
    StatementsOutcome readStatementsOutcome();

    // Called every few milliseconds while a statement of sendStatements, readStatementsOutcome or execute
    // waits for the server, on a connection opened with SessionSetup::nonBlocking.
    void setWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }
    // Waits this long without a statement, running the wait hook every few milliseconds meanwhile.
    void pause(std::chrono::milliseconds duration);

    // Runs one LOAD DATA LOCAL INFILE statement whose file is fileName, serving data as that file (needs
    // SessionSetup::localInfile), in steps, so that the next rows can be prepared while the server reads these:
    // start sends the statement and returns as soon as it would wait; advance moves it on as far as it goes
    // without waiting; finish waits for its outcome: the rows, warnings and refusal come back as from
    // readStatementsOutcome. data must stay as it is until finish, and nothing else may be sent on the
    // connection before it. Without SessionSetup::nonBlocking, start runs the statement to its end.
    void startLocalData(const QByteArray& statement, const QByteArray& fileName, QByteArrayView data);
    StatementsOutcome finishLocalData();

    // Whether the server runs a prepared statement over many rows in one exchange (MariaDB 10.2 and later).
    bool takesBoundRows() const;
    // Runs the statement, which has one placeholder per column of rows, once for every row, all in one
    // exchange; prepared once and kept for the next rows of the same statement. In three steps like
    // startLocalData: rows must stay as they are until finishBoundRows, and nothing else may be sent on the
    // connection before it. A refusal to prepare comes back from finishBoundRows like any other.
    void startBoundRows(const QByteArray& statement, const BoundRows& rows);
    StatementsOutcome finishBoundRows();
    // Lets the server drop the prepared statement kept by startBoundRows.
    void releaseBoundStatement();

    // Moves the statement started by startLocalData or startBoundRows on as far as it goes without waiting.
    void advance();

    // Whether the last failure was the connection going away (every later statement would fail alike).
    bool lostConnection() const;

    // Whether the server reads a backslash inside a string literal as an escape (false under the SQL mode
    // NO_BACKSLASH_ESCAPES). Follows the session's mode as the server last reported it.
    bool backslashEscapes() const;

private:
    st_mysql* requireOpen() const;
    [[noreturn]] void fail() const;
    void query(const QString& sql);
    bool readQueryResult();
    int nextResult();
    // The outcome of the statements whose first result has been read (read: without a failure).
    StatementsOutcome outcomeAfterRead(bool read);

    // Waits for the statement of startLocalData or startBoundRows to finish.
    void finishPending();
    // Continues the statement of startLocalData or startBoundRows with the socket's readiness.
    int continuePending(int ready);
    StatementsOutcome boundRowsRefusal();

    // Runs a call of the client library's non-blocking form to its end, calling the wait hook while it
    // waits; the blocking form when there is no hook. Gives the call's status.
    template <typename Start, typename Continue> void waitFor(Start start, Continue proceed);

    st_mysql* m_mysql = nullptr;
    bool m_sendFailed = false;
    bool m_nonBlocking = false;
    // What a LOAD DATA LOCAL INFILE of this connection may read: nothing outside startLocalData.
    std::unique_ptr<LocalInfileSource> m_localInfile;
    // A statement between startLocalData or startBoundRows and its finish: the library's status of its
    // unfinished call (0: finished) and whether the call failed.
    enum class Pending { None, LocalData, BoundRows };
    Pending m_pending = Pending::None;
    int m_pendingStatus = 0;
    char m_localDataFailed = 0; // the library's my_bool
    int m_boundRowsFailed = 0;
    // The prepared statement of startBoundRows, its text, and the arrays the library reads its rows from.
    st_mysql_stmt* m_boundStatement = nullptr;
    QByteArray m_boundStatementText;
    std::vector<const char*> m_boundValues;
    std::vector<unsigned long> m_boundLengths;
    std::vector<char> m_boundIndicators;
    std::function<void()> m_waitHook;
};

} // namespace quarrymark
