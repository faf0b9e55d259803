// MatchmakingClient.h - asks the matchmaking service over HTTP: one query at a time or several,
// each with its own time-out, all of them cancellable.
#pragma once

#include "MatchmakingAnswers.h"
#include "OnlineState.h"

#include <QHash>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velmora {

// The answer to one query.
struct MatchmakingResult {
    enum class Status {
        Ok,         // the body arrived (HTTP 2xx)
        TimedOut,   // no whole answer within the query's time-out
        Failed,     // the service could not be reached, or answered with an HTTP error or too much
        Cancelled,  // CancelPending() abandoned it
    };
    Status status = Status::Failed;
    QString body;        // the answer's text (Windows-1252 decoded); empty unless Ok
    int httpStatus = 0;  // 0 when no HTTP answer came
    bool ok() const { return status == Status::Ok; }
};

class MatchmakingClient : public QObject {
    Q_OBJECT

public:
    // The base address of the service, e.g. "http://127.0.0.1:8080".
    explicit MatchmakingClient(const QString& baseAddress, QObject* parent = nullptr);
    ~MatchmakingClient() override;

    // The base address queries go to.
    QString BaseAddress() const { return baseAddress_; }
    // Changes the base address for later queries.
    void SetBaseAddress(const QString& baseAddress) { baseAddress_ = baseAddress; }

    // Starts a query; Finished(id, result) follows, always asynchronously. Returns the id.
    quint64 Start(const matchmaking::Query& query);
    // Sends a query and waits for its answer while events keep running (a window stays
    // responsive and other handlers may run meanwhile).
    MatchmakingResult Fetch(const matchmaking::Query& query);
    // Abandons every pending query; each ends as Cancelled.
    void CancelPending();
    // Whether a query is pending.
    bool HasPending() const { return !pending_.isEmpty(); }

    // The program's version as the queries send it ("5.8.6"); the build's version by default.
    QString VersionText() const { return versionText_; }
    // Replaces the version the queries send.
    void SetVersionText(const QString& version) { versionText_ = version; }

    // The greeting with this identity (waits up to 8 s); read the body with ParseGreeting.
    MatchmakingResult Greet(const QString& identity);
    // The list query (waits up to 6 s): registers ("Adicionar"), refreshes ("") or renews
    // ("Atualizar"); announcedAddress goes as "prt" when not empty.
    MatchmakingResult FetchList(const QString& nick, const QString& action, const QString& announcedAddress,
                                int listeningPort);
    // Takes the player off the list (waits up to 3 s); the body means nothing.
    MatchmakingResult LeaveList(const QString& nick);
    // The caller's public address as the service sees it (waits up to 4 s); empty when none.
    QString FetchOwnAddress();
    // Tells the service that a pairing became a game (fire and forget, 3 s): the accepting side
    // names its opponent, the connecting side sends an empty name.
    void ReportGameStarted(const QString& localNick, const QString& opponentNick, NetRole role);

signals:
    // A query started with Start() ended.
    void Finished(quint64 id, const velmora::MatchmakingResult& result);

private:
    struct Pending {
        QNetworkReply* reply = nullptr;
        QTimer* deadline = nullptr;
    };
    void Complete(quint64 id, MatchmakingResult::Status status);

    QString baseAddress_;
    QString versionText_;
    QNetworkAccessManager* network_ = nullptr;
    QHash<quint64, Pending> pending_;
    quint64 nextId_ = 1;
};

}  // namespace velmora
