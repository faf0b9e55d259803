// PeerLinkTest.cpp - two peer endpoints, and a raw socket posing as a peer, over loopback.
#include "PeerLink.h"

#include <gtest/gtest.h>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

using namespace velmora;
using velmora::peer::Kind;

namespace {

constexpr int kWaitMs = 10000;  // a generous bound for loopback traffic; never a measurement

// Records what one endpoint receives.
struct Received {
    explicit Received(PeerLink& link) {
        QObject::connect(&link, &PeerLink::MessageReceived, &link,
                         [this](const peer::Message& m) { messages.append(m); });
        QObject::connect(&link, &PeerLink::PeerClosed, &link, [this] { ++closed; });
        QObject::connect(&link, &PeerLink::InputRejected, &link, [this] { ++rejected; });
    }
    QList<Kind> Kinds() const {
        QList<Kind> kinds;
        for (const peer::Message& m : messages) kinds.append(m.kind);
        return kinds;
    }
    QList<peer::Message> messages;
    int closed = 0;
    int rejected = 0;
};

bool HasIpv6Loopback() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHostIPv6, 0);
}

// A listening endpoint that accepts the first request, and a dialer connected to it.
struct LinkedPair {
    PeerLink host;
    PeerLink guest;
    int requests = 0;

    bool Connect(const QString& address) {
        QObject::connect(&host, &PeerLink::ConnectionRequested, &host, [this] {
            ++requests;
            host.Accept();
        });
        if (!host.Listen(0)) return false;
        QSignalSpy connected(&guest, &PeerLink::Connected);
        guest.ConnectTo(address, host.ListeningPort());
        return QTest::qWaitFor([&] { return connected.count() == 1 && host.IsConnected(); }, kWaitMs);
    }
};

}  // namespace

TEST(PeerLink, ConnectsByIpv4Ipv6AndNameAndCarriesMessagesBothWays) {
    QStringList addresses = {"127.0.0.1", "localhost"};
    if (HasIpv6Loopback())
        addresses << "::1"
                  << "[::1]";
    for (const QString& address : addresses) {
        SCOPED_TRACE(address.toStdString());
        LinkedPair pair;
        ASSERT_TRUE(pair.Connect(address));
        EXPECT_FALSE(pair.host.ListeningPort());  // accepting ends the listening
        EXPECT_TRUE(pair.guest.IsOpen());
        EXPECT_FALSE(pair.host.PeerAddressText().isEmpty());
        // Each message leaves at once, without waiting to be joined with the next one.
        for (PeerLink* link : {&pair.host, &pair.guest}) {
            const auto sockets = link->findChildren<QTcpSocket*>();
            ASSERT_EQ(sockets.size(), 1);
            EXPECT_EQ(sockets[0]->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
        }
        Received atHost(pair.host), atGuest(pair.guest);

        EXPECT_TRUE(pair.guest.Send(peer::FormatOpening("Ana Lúcia", 5)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return atHost.messages.size() == 1; }, kWaitMs));
        EXPECT_EQ(atHost.messages[0].kind, Kind::Opening);
        EXPECT_EQ(peer::ParseOpening(atHost.messages[0].text).nick, "Ana Lúcia");

        EXPECT_TRUE(pair.host.Send(peer::FormatMove(53, 37)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return atGuest.messages.size() == 1; }, kWaitMs));
        EXPECT_EQ(atGuest.messages[0].kind, Kind::Move);
        EXPECT_EQ(atGuest.messages[0].from, 53);
        EXPECT_EQ(atGuest.messages[0].to, 37);
        EXPECT_EQ(pair.requests, 1);
    }
}

TEST(PeerLink, MessagesSentBackToBackAreReadInOrder) {
    LinkedPair pair;
    ASSERT_TRUE(pair.Connect("127.0.0.1"));
    Received atHost(pair.host);
    // Sent from one handler without returning to the event loop in between, the way a reaction
    // sends an answer and then its own message; the receiver may read them as one arrival.
    for (const char* m :
         {"Desisto", "Desiste:OK", "Jogada:>:>:12(/)28", "PedirEmpate", "Empate:Terminate:Nao", "mensagem:até já"})
        ASSERT_TRUE(pair.guest.Send(QString::fromUtf8(m)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return atHost.messages.size() >= 6; }, kWaitMs));
    EXPECT_EQ(atHost.Kinds(), (QList<Kind>{Kind::Resign, Kind::ResignAck, Kind::Move, Kind::DrawOffer,
                                           Kind::DrawClosedDeclined, Kind::Chat}));
    EXPECT_EQ(atHost.messages.back().payload, "até já");
}

TEST(PeerLink, ARequestNotAcceptedIsDroppedAndAClaimedEndpointTakesNoSecondPeer) {
    PeerLink host;
    bool accept = false;
    QObject::connect(&host, &PeerLink::ConnectionRequested, &host, [&] {
        if (accept) host.Accept();
    });
    ASSERT_TRUE(host.Listen(0));
    const quint16 port = host.ListeningPort();

    // Not accepted: the peer sees its connection closed, and the host keeps listening.
    PeerLink ignored;
    Received atIgnored(ignored);
    ignored.ConnectTo("127.0.0.1", port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return atIgnored.closed == 1 || !ignored.IsOpen(); }, kWaitMs));
    EXPECT_EQ(host.ListeningPort(), port);

    accept = true;
    PeerLink first;
    first.ConnectTo("127.0.0.1", port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.IsConnected() && first.IsConnected(); }, kWaitMs));

    // The host no longer listens: a second peer cannot get through.
    PeerLink second;
    QSignalSpy failed(&second, &PeerLink::ConnectFailed);
    second.ConnectTo("127.0.0.1", port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, kWaitMs));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(host.IsConnected());
}

TEST(PeerLink, ClosingTellsOnlyThePeerAndWhatWasSentLastStillArrives) {
    LinkedPair pair;
    ASSERT_TRUE(pair.Connect("127.0.0.1"));
    Received atHost(pair.host), atGuest(pair.guest);
    ASSERT_TRUE(pair.host.Send("Desisto"));
    pair.host.Close();
    EXPECT_FALSE(pair.host.IsOpen());
    EXPECT_FALSE(pair.host.Send("Desiste:OK"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return atGuest.closed == 1; }, kWaitMs));
    EXPECT_EQ(atGuest.Kinds(), QList<Kind>{Kind::Resign});
    EXPECT_FALSE(pair.guest.IsOpen());
    QTest::qWait(50);
    EXPECT_EQ(atHost.closed, 0);

    // The endpoint is reusable at once, as after a game that ended.
    LinkedPair again;
    EXPECT_TRUE(again.Connect("127.0.0.1"));
}

TEST(PeerLink, AConnectionNobodyAnswersFails) {
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    PeerLink dialer;
    QSignalSpy failed(&dialer, &PeerLink::ConnectFailed);
    dialer.ConnectTo("127.0.0.1", port);
    EXPECT_TRUE(dialer.IsOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, kWaitMs));
    EXPECT_FALSE(dialer.IsOpen());

    PeerLink listener;
    ASSERT_TRUE(listener.Listen(0));
    PeerLink rival;
    EXPECT_FALSE(rival.Listen(listener.ListeningPort()));
    EXPECT_FALSE(rival.IsOpen());
}

TEST(PeerLink, AListenerThatAnswersTheProbeOffersOnlyConnectionsThatOpenOtherwise) {
    struct Case {
        QList<QByteArray> writes;  // each its own arrival, most of the time
        bool offered;
        QList<Kind> kinds;  // what the endpoint then delivers
    };
    // clang-format off
    const Case cases[] = {
        {{"Na espera?"}, false, {}},
        {{"Na e", "spera?"}, false, {}},
        {{"Na espera?", "Nick:Bia|||5|||A"}, true, {Kind::Opening}},
        {{"Nick:Bia|||5|||A"}, true, {Kind::Opening}},
        {{"Jogada:>:>:5", "3(/)37", "Desisto"}, true, {Kind::Move, Kind::Resign}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes.join('+').toStdString());
        PeerLink host;
        host.SetAnswersWaitingProbe(true);
        int requests = 0;
        QObject::connect(&host, &PeerLink::ConnectionRequested, &host, [&] {
            ++requests;
            host.Accept();
        });
        Received received(host);
        ASSERT_TRUE(host.Listen(0));
        const quint16 port = host.ListeningPort();
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, port);
        ASSERT_TRUE(raw.waitForConnected(kWaitMs));
        for (const QByteArray& bytes : c.writes) {
            raw.write(bytes);
            raw.flush();
            QTest::qWait(20);
        }
        const bool probed = c.writes.join().startsWith("Na espera?");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !probed || raw.bytesAvailable() >= 12; }, kWaitMs));
        EXPECT_EQ(raw.readAll(), probed ? QByteArray("To na espera") : QByteArray());
        ASSERT_TRUE(QTest::qWaitFor([&] { return received.messages.size() >= c.kinds.size(); }, kWaitMs));
        QTest::qWait(50);
        EXPECT_EQ(received.Kinds(), c.kinds);
        EXPECT_EQ(requests, c.offered ? 1 : 0);
        EXPECT_EQ(host.IsConnected(), c.offered);
        EXPECT_EQ(host.ListeningPort(), c.offered ? 0 : port);  // the probe leaves it listening
        if (!c.kinds.isEmpty() && c.kinds[0] == Kind::Move) {
            EXPECT_EQ(received.messages[0].from, 53);  // the move cut in two arrivals
        }
    }
}

// A peer that does not keep to one message per send, written through a plain socket.
class RawPeer : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&link, &PeerLink::ConnectionRequested, &link, [this] { link.Accept(); });
        ASSERT_TRUE(link.Listen(0));
        raw.connectToHost(QHostAddress::LocalHost, link.ListeningPort());
        ASSERT_TRUE(QTest::qWaitFor([&] { return link.IsConnected(); }, kWaitMs));
    }
    void Write(const QByteArray& bytes) {
        raw.write(bytes);
        ASSERT_TRUE(raw.waitForBytesWritten(kWaitMs) || raw.bytesToWrite() == 0);
        QTest::qWait(20);  // lets the endpoint read it as its own arrival, most of the time
    }
    PeerLink link;
    Received received{link};
    QTcpSocket raw;
};

TEST_F(RawPeer, SplitAndCoalescedArrivalsAreReadAsTheirMessages) {
    Write("Jogada:>:>:5");
    Write("3(/)37");
    Write("desisto");
    Write("MENSAGEM:oi");
    Write("Jogada:>:>:99(/)1");
    Write("ConectadoDesisto");
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.messages.size() >= 5; }, kWaitMs));
    // "desisto" is no keyword and is passed on as such: the session ignores it.
    QList<Kind> kinds = received.Kinds();
    kinds.removeAll(Kind::Unknown);
    EXPECT_EQ(kinds, (QList<Kind>{Kind::Move, Kind::Chat, Kind::BadMove, Kind::Connected, Kind::Resign}));
    EXPECT_EQ(received.messages[0].from, 53);
    EXPECT_EQ(received.messages[0].to, 37);
}

TEST_F(RawPeer, AnEndlessMessageIsRefusedAndTheConnectionClosed) {
    QSignalSpy gone(&raw, &QTcpSocket::disconnected);
    // However the bytes are cut into arrivals, the held move grows past the bound.
    raw.write("Jogada:>:>:" + QByteArray(70 * 1024, '1'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.rejected == 1; }, kWaitMs));
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(received.messages.isEmpty());
    EXPECT_EQ(received.closed, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return gone.count() == 1; }, kWaitMs));
}

TEST_F(RawPeer, AHugeChatLineInOneWriteIsRefused) {
    raw.write("mensagem:" + QByteArray(100 * 1024, 'x'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.rejected == 1; }, kWaitMs));
    EXPECT_TRUE(received.messages.isEmpty());
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(RawPeer, ThePeerClosingIsReportedOnce) {
    Write("Desisto");
    raw.disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.closed == 1; }, kWaitMs));
    EXPECT_EQ(received.Kinds(), QList<Kind>{Kind::Resign});
    EXPECT_FALSE(link.IsOpen());
    QTest::qWait(50);
    EXPECT_EQ(received.closed, 1);
}
