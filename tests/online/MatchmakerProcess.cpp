// MatchmakerProcess.cpp - the real velmora-matchmaker as a child process of a test.
#include "MatchmakerProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <vector>

namespace velmora::test {

MatchmakerProcess::MatchmakerProcess(const QStringList& options) {
    // The log lives in the temporary directory, which goes away with this object.
    logPath_ = dir_.filePath(QStringLiteral("matchmaker.log"));
    // Everything the child needs is prepared before the fork: it only redirects and executes.
    const QByteArray program = QByteArrayLiteral(VELMORA_MATCHMAKER_PATH);
    const QByteArray log = QFile::encodeName(logPath_);
    QList<QByteArray> args{program, "--port", "0"};
    for (const QString& o : options) args << o.toLocal8Bit();
    std::vector<char*> argv;
    // argv holds pointers into the buffers of args, so args must stay alive until execv, as it
    // does in this frame.
    for (QByteArray& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Taken before the fork so the child can tell whether its parent died before the death signal
    // was armed.
    const pid_t parent = getpid();

    pid_ = fork();
    if (pid_ == 0) {
        // A test killed by a time-out takes the service with it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent is already gone, the death signal would never arrive, so the child ends
        // instead of running on unowned.
        if (getppid() != parent) _exit(127);
        const int fd = open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Only standard error goes to the log, which Output reads; if the file cannot be opened
        // the child keeps the inherited stderr.
        if (fd >= 0) dup2(fd, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit skips the parent's exit handlers and copied stdio
        // buffers.
        _exit(127);
    }
}

MatchmakerProcess::~MatchmakerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        bool ended = false;
        // Up to 500 polls 10 ms apart, about five seconds, for a clean exit before SIGKILL and a
        // blocking wait.
        for (int i = 0; i < 500 && !ended; ++i) {
            ended = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) usleep(10000);
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
    const QString output = Output();
    if (!output.isEmpty()) std::fputs(output.toLocal8Bit().constData(), stderr);
}

void MatchmakerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Marks the child as gone so the destructor does not signal or wait for it again and Ready
    // answers false.
    pid_ = -1;
}

QString MatchmakerProcess::Output() const {
    QFile file(logPath_);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(file.readAll());
}

bool MatchmakerProcess::Ready(int timeoutMs) {
    if (pid_ <= 0) return false;
    static const QRegularExpression serving(QStringLiteral("serving http://[^:/]+:(\\d+)/"));
    return QTest::qWaitFor(
        [&] {
            if (port_ == 0) {
                const QRegularExpressionMatch m = serving.match(Output());
                if (!m.hasMatch()) return false;
                port_ = quint16(m.captured(1).toUInt());
            }
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port_);
            return s.waitForConnected(200);
        },
        timeoutMs);
}

}  // namespace velmora::test
