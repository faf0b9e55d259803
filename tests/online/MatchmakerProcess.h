// MatchmakerProcess.h - the real velmora-matchmaker as a child process of a test, on a free
// loopback port, stopped with the test.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

namespace velmora::test {

// Started with fork and exec rather than QProcess: QProcess starts its children in a way that
// ThreadSanitizer does not follow, and it then reports races between threads the test creates
// later (the engine workers of the main windows) that are not there.
class MatchmakerProcess {
public:
    // Starts the service with "--port 0" (it takes a free port) and these further options.
    explicit MatchmakerProcess(const QStringList& options = {"--rate-limit", "0", "--relay-port", "0", "--probe", "off",
                                                             "--log", ""});
    ~MatchmakerProcess();  // stops the service and passes on what it wrote

    // Waits until the service has said where it serves and accepts connections there.
    bool Ready(int timeoutMs);
    quint16 Port() const { return port_; }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // Ends the service at once, as a crash or a power cut would: it cleans nothing up.
    void Kill();
    // What the service wrote on its standard error so far.
    QString Output() const;

private:
    QTemporaryDir dir_;
    QString logPath_;
    pid_t pid_ = -1;
    quint16 port_ = 0;
};

}  // namespace velmora::test
