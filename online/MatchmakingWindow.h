// MatchmakingWindow.h - the "Jogar on-line" window: greets the matchmaking service, registers the
// player as waiting while listening, and tries the other waiting players in turn until a
// connection comes up (ours or theirs) and the handshake takes over.
#pragma once

#include "BorderlessDialog.h"
#include "MatchmakingClient.h"

#include <QPointer>
#include <QString>
#include <QElapsedTimer>
#include <QStringList>
#include <QUrl>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace velmora {

class MatchmakingHost;
class PortMapper;
class RelaySeatLink;
class TrayParking;

class MatchmakingWindow : public BorderlessDialog {
public:
    struct Options {
        QString baseAddress;               // the service, e.g. "http://127.0.0.1:8080"
        QString nick;                      // the player's nickname; also the greeting's identity
        bool announceLocalIp = false;      // the list query also reports the local address
        double timeScale = 1.0;            // multiplies every pause and timer (tests run faster)
        PortMapper* portMapper = nullptr;  // forwards the listening port on the router; may be null
        QWidget* mainWindow = nullptr;     // parked in the tray and restored with this window
        QWidget* newGameDialog = nullptr;  // likewise
    };

    MatchmakingWindow(MatchmakingHost& host, const Options& options, QWidget* parent);
    ~MatchmakingWindow() override;

    // How the window speaks to the player and to the system; replaceable so that a test can
    // answer the message boxes and see the browser and the program's end without them happening.
    std::function<void(const QString& text)> inform;   // a blocking message box
    std::function<bool(const QString& text)> confirm;  // a Yes/No box; true for Yes
    std::function<bool(const QUrl& url)> openUrl;      // the system's browser
    std::function<void(int code)> endProgram;          // ends the program with this exit code
    // Told every status line the window shows (after it is shown); none by default.
    std::function<void(const QString& text)> statusShown;

    // Shows the window modally and searches until a game is established, the player cancels or
    // the search gives up and the player closes the window. Returns whether a game is established.
    bool Run();
    // Abandons the web query being waited for (a connection came up meanwhile).
    void CancelPendingRequest() { client_.CancelPending(); }

    // The notice already shown in this run of the program (non-blocking notices come once).
    static bool NoticeShownThisRun();
    static void ForgetNoticeShown();  // for tests

    // The status line, the cancel button and the tray link, for tests and for the window itself.
    QLabel* statusLabel = nullptr;
    QLabel* waitLabel = nullptr;
    QPushButton* cancelButton = nullptr;
    QLabel* trayLink = nullptr;

public:
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    enum class Outcome { Continue, Connected, Stopped };

    void Status(const QString& text);
    void Search(bool resume);
    Outcome Greet();
    Outcome ListCycle();
    Outcome UseRelaySeat(const QString& answer);
    Outcome RefreshDuringPass(QStringList* queue, const QStringList& tried);
    MatchmakingResult FetchList();
    Outcome Dial(QStringList* queue, const QStringList& tried);
    Outcome Pause(int ms);
    Outcome Check() const;
    QString AnnouncedAddress() const;
    bool WaitStopped(int ms);
    bool Stopping() const;
    void OnConnected();
    void Listen();
    void Cancel();
    void SafetyClose();
    void OnWatchdog();
    void OnCloseTick();
    void RestoreWindows();
    void ParkInTray();
    void CloseLinks();
    int Scaled(int ms) const;

    MatchmakingHost& host_;
    Options options_;
    MatchmakingClient client_;
    TrayParking* tray_ = nullptr;
    RelaySeatLink* relay_ = nullptr;  // a seat on the service's relay, while one is taken
    QStringList relayTokensTried_;    // a seat is taken once; the service repeats it until it expires
    bool relayedAccepting_ = false;   // the relay joined us in the accepting role
    int pauseHintMs_ = 0;             // the service's pace for list queries; 0: the long pauses
    QElapsedTimer sinceListQuery_;    // since the last list query was sent

    QString listAction_;
    bool cancelRequested_ = false;
    bool activatedOnce_ = false;
    bool searching_ = false;
    bool finished_ = false;

    QTimer* closeTick_ = nullptr;    // closes the window once the game is established or cancelled
    QTimer* watchdog_ = nullptr;     // a claimed connection must finish its handshake in time
    QTimer* safetyClose_ = nullptr;  // closes the window even if leaving the list hangs
};

}  // namespace velmora
