// PlayByIpDialog.h - "Online por IP": the host lists its addresses and waits for a friend; the
// friend types the host's address and connects.
#pragma once

#include "BorderlessDialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class QWidget;

namespace velmora {

class DialogTitleStrip;
class OnlineSession;

class PlayByIpDialog : public BorderlessDialog {
    Q_OBJECT
public:
    PlayByIpDialog(OnlineSession& online, QWidget* owner);

    // Shows the window modally (host or guest by the session's role) until the game is
    // established or the player cancels; returns whether a game is established.
    bool Run();

    // "&Conectar": the guest connects to the typed address.
    void Connect();
    // "Cancelar" or Escape: the wait ends, the listening endpoint is closed.
    void Cancel();

    DialogTitleStrip* titleStrip = nullptr;
    QWidget* body = nullptr;      // the window's client area, 396 x 143
    QWidget* hostPart = nullptr;  // the host's texts, address list and spinner
    QListWidget* addressList = nullptr;
    QLabel* mappingLine = nullptr;  // the router's answer about the forwarded port
    QLabel* spinner = nullptr;      // "|", "/", "-", "\" while waiting
    QLabel* waitText = nullptr;     // "Convide um amigo e aguarde..."
    QWidget* guestPanel = nullptr;  // covers the host's texts for the joining player
    QLineEdit* addressEdit = nullptr;
    QPushButton* connectButton = nullptr;
    QLabel* guestLine = nullptr;  // what became of the last attempt
    QPushButton* cancelButton = nullptr;
    QLabel* helpLink = nullptr;
    QTimer* spinnerTimer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartHosting(quint64 attempt);
    void Finish(bool established);
    void Spin();
    void ShowRouterAddress(const QString& address);

    OnlineSession& m_online;
    quint64 m_attempt = 0;  // grows with every showing; a late address answer of an old one is dropped
};

}  // namespace velmora
