#include "Connection.h"

#include "ConnectionString.h"
#include "Failure.h"
#include "TextDecoding.h"

#include <errmsg.h>
#include <mysql.h>

#include <memory>

namespace quarrymark {
namespace {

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

QString errorText(MYSQL* mysql)
{
    return utf8ToText(mysql_error(mysql));
}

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

void Connection::open(const QString& connectionString, const SessionSetup& setup)
{
    close();
    const ConnectionSettings settings = parseConnectionString(connectionString);
    const unsigned int port = parsePort(settings.port);

    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql)
        throw Failure(QStringLiteral("Out of memory while creating a connection."));
    const unsigned int connectTimeout = setup.connectSeconds;
    const unsigned int readTimeout = setup.readSeconds;
    const unsigned int writeTimeout = setup.writeSeconds;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");

    const QByteArray server = settings.server.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray database = settings.database.toUtf8();
    if (!mysql_real_connect(mysql, server.constData(), user.constData(), password.constData(),
                            database.isEmpty() ? nullptr : database.constData(), port, nullptr,
                            setup.multiStatements ? CLIENT_MULTI_STATEMENTS : 0)) {
        const QString message = errorText(mysql);
        const unsigned int code = mysql_errno(mysql);
        mysql_close(mysql);
        throw Failure(message, code);
    }
    m_mysql = mysql;
}

void Connection::close()
{
    if (m_mysql) {
        mysql_close(m_mysql);
        m_mysql = nullptr;
    }
}

MYSQL* Connection::requireOpen() const
{
    if (!m_mysql)
        throw Failure(QStringLiteral("Operation is not allowed when the connection is closed."));
    return m_mysql;
}

void Connection::fail() const
{
    throw Failure(errorText(m_mysql), mysql_errno(m_mysql));
}

void Connection::query(const QString& sql)
{
    MYSQL* mysql = requireOpen();
    const QByteArray text = sql.toUtf8();
    if (mysql_real_query(mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        fail();
}

void Connection::execute(const QString& sql)
{
    query(sql);
    ResultPtr result(mysql_store_result(m_mysql));
    if (!result && mysql_field_count(m_mysql) != 0)
        fail();
}

int Connection::columnCount(const QString& sql)
{
    MYSQL* mysql = requireOpen();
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
    const int count = static_cast<int>(mysql_stmt_field_count(statement));
    mysql_stmt_close(statement);
    return count;
}

QStringList Connection::firstColumn(const QString& sql)
{
    QStringList values;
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
    table.reserve(static_cast<qsizetype>(mysql_num_rows(result.get())));
    while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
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
    m_sendFailed = mysql_send_query(mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0;
}

StatementsOutcome Connection::readStatementsOutcome()
{
    MYSQL* mysql = requireOpen();
    StatementsOutcome outcome;
    const auto refuse = [&] {
        outcome.refused = true;
        outcome.error = errorText(mysql);
        outcome.errorCode = mysql_errno(mysql);
        outcome.connectionLost = lostConnection();
    };
    if (m_sendFailed || mysql_read_query_result(mysql) != 0) {
        m_sendFailed = false;
        refuse();
        return outcome;
    }
    for (;;) {
        const ResultPtr discarded(mysql_store_result(mysql));
        ++outcome.succeeded;
        const int status = mysql_next_result(mysql);
        if (status < 0)
            return outcome;
        if (status > 0) {
            refuse();
            return outcome;
        }
    }
}

bool Connection::lostConnection() const
{
    if (!m_mysql)
        return false;
    const unsigned int code = mysql_errno(m_mysql);
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST;
}

bool Connection::inTransaction()
{
    return firstColumn(QStringLiteral("SELECT @@in_transaction")).value(0) == u"1";
}

qsizetype Connection::maxStatementBytes()
{
    return firstColumn(QStringLiteral("SELECT @@max_allowed_packet")).value(0).toLongLong();
}

bool Connection::backslashEscapes() const
{
    unsigned int status = 0;
    mariadb_get_infov(requireOpen(), MARIADB_CONNECTION_SERVER_STATUS, &status);
    return (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
}

} // namespace quarrymark
