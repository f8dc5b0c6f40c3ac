/*
 * Drives the local Galera cluster for the tests. It reads the host, three ports, credentials and
 * the sandbox script from the environment, hands out each node's server details, and runs the
 * script to stop, kill or start a node. It also sums the conflict counters over all nodes.
 * ClusterDatabase creates a randomly named database through node 1 and keeps at most one lazily
 * opened connection per node. It drops the database through the first node that answers, and it
 * holds a reference to the Cluster, which must outlive it.
 */
#include "Cluster.h"

#include "platform/Failure.h"

#include <QProcess>
#include <QRandomGenerator>

namespace quarrymark::test {

Cluster Cluster::fromEnvironment()
{
    Cluster cluster;
    cluster.m_host = qEnvironmentVariable("QUARRYMARK_GALERA_HOST");
    for (int n = 1; n <= kNodes; ++n)
        cluster.m_ports.at(n - 1) = qEnvironmentVariable(qPrintable(QStringLiteral("QUARRYMARK_GALERA_PORT%1").arg(n)));
    cluster.m_user = qEnvironmentVariable("QUARRYMARK_GALERA_USER");
    cluster.m_password = qEnvironmentVariable("QUARRYMARK_GALERA_PASSWORD");
    cluster.m_script = qEnvironmentVariable("QUARRYMARK_GALERA_SCRIPT");
    return cluster;
}

TestServer Cluster::node(int number) const
{
    // A number outside 1 to kNodes makes std::array::at throw std::out_of_range.
    return {m_host, m_ports.at(number - 1), m_user, m_password};
}

std::unique_ptr<QProcess> Cluster::beginStopNode(int number) const
{
    auto process = std::make_unique<QProcess>();
    // The script is started but not waited for; the caller hands the process to finish().
    process->start(m_script, {QStringLiteral("stop-node"), QString::number(number)});
    return process;
}

void Cluster::finish(QProcess& script)
{
    // A node that needs a full state transfer takes a while on a busy machine.
    if (!script.waitForFinished(300000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0)
        throw Failure(QStringLiteral("galera-sandbox %1 failed: %2")
                          .arg(script.arguments().join(u' '), QString::fromUtf8(script.readAllStandardError())));
}

QString Cluster::runScript(const QStringList& arguments) const
{
    QProcess process;
    process.start(m_script, arguments);
    // finish() throws on a timeout, a crash or a nonzero exit, so output is read only from a run
    // that succeeded.
    finish(process);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void Cluster::stopNode(int number) const
{
    runScript({QStringLiteral("stop-node"), QString::number(number)});
}

void Cluster::killNode(int number) const
{
    runScript({QStringLiteral("kill-node"), QString::number(number)});
}

void Cluster::startNode(int number) const
{
    // The script prints the node's port, and trimmed() drops the trailing newline before the
    // comparison.
    const QString port = runScript({QStringLiteral("start-node"), QString::number(number)}).trimmed();
    // The tests know each node by the port of the run's start.
    if (port != m_ports.at(number - 1))
        throw Failure(
            QStringLiteral("node %1 came back on port %2 instead of %3").arg(number).arg(port, m_ports.at(number - 1)));
}

void Cluster::startAll() const
{
    runScript({QStringLiteral("start")});
}

qint64 Cluster::conflictCount() const
{
    qint64 count = 0;
    for (int n = 1; n <= kNodes; ++n) {
        Connection connection;
        connection.open(node(n).connectionString(QString()));
        const QList<QVariantList> rows = connection.rows(QStringLiteral(
            "SHOW GLOBAL STATUS WHERE Variable_name IN ('wsrep_local_cert_failures', 'wsrep_local_bf_aborts')"));
        for (const QVariantList& row : rows)
            count += row.value(1).toLongLong();
    }
    return count;
}

ClusterDatabase::ClusterDatabase(const Cluster& cluster) : m_cluster(cluster)
{
    // The 64-bit number becomes 16 zero-padded hex digits after the prefix.
    m_name = QStringLiteral("qmcluster_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    Connection connection;
    connection.open(cluster.node(1).connectionString(QString()));
    connection.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(m_name));
}

ClusterDatabase::~ClusterDatabase()
{
    // The per-node connections are closed before the database is dropped.
    m_connections = {};
    // Through any node that still runs.
    for (int n = 1; n <= Cluster::kNodes; ++n) {
        try {
            Connection connection;
            connection.open(m_cluster.node(n).connectionString(QString()));
            connection.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
            // A node that cannot be reached or refuses the drop is skipped for the next one; if
            // all fail, nothing is thrown.
            return;
        } catch (const Failure&) {
        }
    }
}

Connection& ClusterDatabase::on(int node)
{
    std::unique_ptr<Connection>& connection = m_connections.at(node - 1);
    if (!connection) {
        auto opened = std::make_unique<Connection>();
        opened->open(m_cluster.node(node).connectionString(m_name));
        // This is set on every fresh connection, so a connection reopened after dropConnection()
        // waits too.
        opened->execute(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
        // The slot is filled only after open and SET both succeed, so a failure leaves it empty
        // and the next call tries again.
        connection = std::move(opened);
    }
    return *connection;
}

} // namespace quarrymark::test
