#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

struct st_mysql;

namespace quarrymark {

// How a connection is opened. Openers that set nothing get the defaults of the data-access layer.
struct SessionSetup
{
    int connectSeconds = 15;
    int readSeconds = 30;
    int writeSeconds = 30;
    // Lets one text carry several statements (sendStatements); only for texts the program built itself.
    bool multiStatements = false;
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

    bool operator==(const StatementsOutcome&) const = default;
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

    // Whether the last failure was the connection going away (every later statement would fail alike).
    bool lostConnection() const;
    // Whether a transaction is open on the session (statements run since the last commit or rollback).
    bool inTransaction();

    // The server's packet limit (max_allowed_packet); see longestStatement.
    qsizetype maxAllowedPacket();

    // Whether the server reads a backslash inside a string literal as an escape (false under the SQL mode
    // NO_BACKSLASH_ESCAPES). Follows the session's mode as the server last reported it.
    bool backslashEscapes() const;

private:
    st_mysql* requireOpen() const;
    [[noreturn]] void fail() const;
    void query(const QString& sql);

    st_mysql* m_mysql = nullptr;
    bool m_sendFailed = false;
};

// The longest statement text a server with this packet limit accepts.
qsizetype longestStatement(qsizetype maxAllowedPacket);

} // namespace quarrymark
