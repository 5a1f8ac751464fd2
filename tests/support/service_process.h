#pragma once

// Runs the real `brelt-service` program for a test: on a free loopback port, with a data
// folder of its own that is removed afterwards, and with the test-only routes enabled.
// Verification codes are read from the service's mail folder.

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace brelt::test {

class ServiceProcess {
public:
    struct Options {
        bool testRoutes = true;
        // New accounts wait for grantBeta() after verifying instead of being admitted.
        bool manualBeta = false;
        QStringList extraArguments;
    };

    ServiceProcess();
    explicit ServiceProcess(Options options);
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // Starts the program and waits (at most 15 s) for its listening line. On failure returns
    // false and errorString() tells why.
    bool start();
    // Asks the program to stop (SIGTERM) and waits for it; gives its exit code, -1 when it had
    // to be killed or was not running.
    int stop();
    // Stops the program and starts it again on the same port and data, so clients that know
    // the address reach it again.
    bool restart();

    bool isRunning() const;
    QString errorString() const { return error_; }

    // "http://127.0.0.1:PORT", no trailing slash.
    QString baseUrl() const { return baseUrl_; }
    int port() const { return port_; }
    // The running program's process id; 0 when it is not running.
    qint64 processId() const;
    QString dataDir() const;
    QString mailDir() const;

    // Every message in the mail folder ({to, subject, text, code, sentAt}), oldest first;
    // only those to `to` (compared trimmed and lower-cased) when it is given.
    QList<QJsonObject> mails(const QString& to = {}) const;
    // The code of the newest message to `email`; empty when there is none.
    QString latestCode(const QString& email) const;

    // Runs `brelt-service --data DIR grant-beta EMAIL`; true when the account was admitted.
    bool grantBeta(const QString& email) const;
    // Runs `brelt-service --data DIR team-code WORKSPACE_ID`: the team's reusable "QDT1-" code,
    // empty when no live team has that id.
    QString teamCode(const QString& workspaceId) const;

    static QString programPath();

private:
    Options options_;
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    QString baseUrl_;
    int port_ = 0;
    bool keepPort_ = false;
    QString error_;
};

}  // namespace brelt::test
