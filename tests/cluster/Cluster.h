#pragma once

#include "TestDatabase.h"

#include "platform/Connection.h"
#include "platform/ConnectionSettings.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace quarrymark::test {

// The local Galera cluster the test run started (scripts/galera-sandbox), read from the environment:
// QUARRYMARK_GALERA_HOST, _PORT1 to _PORT3, _USER, _PASSWORD, and _SCRIPT, the script that stops and starts
// a node. Nodes are numbered 1 to 3.
class Cluster
{
public:
    static constexpr int kNodes = 3;

    static Cluster fromEnvironment();
    bool isConfigured() const { return !m_host.isEmpty() && !m_script.isEmpty(); }

    TestServer node(int number) const;

    // Through the sandbox script: stop one node, either waiting for it or while the test goes on (finish()
    // waits then); end one at once, as a crash would; start it again (it joins the others) and wait until it
    // is Synced; start whatever node does not run and wait until all three are Synced.
    void stopNode(int number) const;
    void killNode(int number) const;
    std::unique_ptr<QProcess> beginStopNode(int number) const;
    static void finish(QProcess& script);
    void startNode(int number) const;
    void startAll() const;

    // Write-sets refused at certification plus transactions aborted by a replicated one, over all nodes
    // that run: the two ways a conflict between nodes shows.
    qint64 conflictCount() const;

private:
    QString runScript(const QStringList& arguments) const;

    QString m_host;
    std::array<QString, kNodes> m_ports;
    QString m_user;
    QString m_password;
    QString m_script;
};

// A database of its own on the cluster for one test, created through node 1 and dropped at the end.
class ClusterDatabase
{
public:
    explicit ClusterDatabase(const Cluster& cluster);
    ~ClusterDatabase();
    ClusterDatabase(const ClusterDatabase&) = delete;
    ClusterDatabase& operator=(const ClusterDatabase&) = delete;

    const QString& name() const { return m_name; }
    ConnectionSettings settings(int node) const { return settingsFor(m_cluster.node(node), m_name); }
    // A connection to this database on a node, opened on first use. Its reads wait until the node has
    // applied what the cluster committed before them (wsrep_sync_wait=1).
    Connection& on(int node);
    // Forgets the connection to a node (after the node was stopped).
    void dropConnection(int node) { m_connections.at(node - 1).reset(); }

private:
    const Cluster& m_cluster;
    QString m_name;
    std::array<std::unique_ptr<Connection>, Cluster::kNodes> m_connections;
};

} // namespace quarrymark::test
