// OnlineOnDemand.cpp - the program's online play: a stand-in that loads the online-play module
// (and with it the network and router-mapping libraries) when the player first asks for an online
// game, so that a program that never plays online neither loads them nor holds them in memory.
#include "OnlineWiring.h"

#include "GameSession.h"
#include "MainWindow.h"
#include "MessageBox.h"
#include "OnlinePlay.h"
#include "ProgramModule.h"
#include "ProgramStart.h"

#include <QObject>

namespace velmora {

namespace {

using WireFunction = OnlinePlay* (*)(MainWindow&, const ProgramOptions&);

class OnlineOnDemand final : public QObject, public OnlinePlay {
public:
    OnlineOnDemand(MainWindow& main, const ProgramOptions& options)
        : QObject(&main), m_main(main), m_options(options) {}

    bool PlayByIp(const PlayByIpRequest& request) override {
        OnlinePlay* online = Load();
        return online && online->PlayByIp(request);
    }
    bool PlayViaMatchmaking(const MatchmakingRequest& request) override {
        OnlinePlay* online = Load();
        return online && online->PlayViaMatchmaking(request);
    }
    // The rest belongs to a running online game, which only the loaded module can have started;
    // the session talks to the module directly once it is loaded.
    void SendMove(int fromSquare, int toSquare) override {
        if (m_online) m_online->SendMove(fromSquare, toSquare);
    }
    void Resign() override {
        if (m_online) m_online->Resign();
    }
    void OfferDraw() override {
        if (m_online) m_online->OfferDraw();
    }
    void Leave() override {
        if (m_online) m_online->Leave();
    }
    void SendChat(const QString& text) override {
        if (m_online) m_online->SendChat(text);
    }
    void QueryPeerVersion() override {
        if (m_online) m_online->QueryPeerVersion();
    }
    bool ConnectionLost() const override { return m_online && m_online->ConnectionLost(); }
    void Disconnect() override {
        if (m_online) m_online->Disconnect();
    }

private:
    // The online play of the module, made on the first call; null (and the player told why) when
    // the module cannot be loaded.
    OnlinePlay* Load() {
        if (m_online) return m_online;
        QString problem;
        auto wire = reinterpret_cast<WireFunction>(
            ProgramModuleEntry(QStringLiteral("velmora-online"), "VelmoraWireOnlinePlay", &problem));
        if (!wire) {
            MessageBox::Information(&m_main, QStringLiteral("Velmora"),
                                    QStringLiteral("Não foi possível carregar o jogo on-line (%1). "
                                                   "Reinstale o programa.")
                                        .arg(problem));
            return nullptr;
        }
        // The module stays loaded for the rest of the run; from here on the session talks to it.
        m_online = wire(m_main, m_options);
        return m_online;
    }

    MainWindow& m_main;
    const ProgramOptions m_options;
    OnlinePlay* m_online = nullptr;
};

}  // namespace

void InstallOnlinePlay(MainWindow& main, const ProgramOptions& options) {
    main.Session().SetOnlinePlay(new OnlineOnDemand(main, options));
}

}  // namespace velmora
