#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

struct st_mysql;

namespace quarrymark {

// How long a connection waits. Openers that set nothing get the defaults of the data-access layer.
struct ConnectionTimeouts
{
    int connectSeconds = 15;
    int readSeconds = 30;
    int writeSeconds = 30;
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
    void open(const QString& connectionString, const ConnectionTimeouts& timeouts = {});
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

    // Whether the server reads a backslash inside a string literal as an escape (false under the SQL mode
    // NO_BACKSLASH_ESCAPES). Follows the session's mode as the server last reported it.
    bool backslashEscapes() const;

private:
    st_mysql* requireOpen() const;
    [[noreturn]] void fail() const;
    void query(const QString& sql);

    st_mysql* m_mysql = nullptr;
};

} // namespace quarrymark
