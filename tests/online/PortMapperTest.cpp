// PortMapperTest.cpp - the port mapper against stand-in routers on loopback: UPnP IGD reached by
// its description address (no multicast), a NAT-PMP gateway on a loopback address, and routers
// that answer nothing.
#include "PortMapper.h"
#include "StandInRouter.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::StandInIgd;
using velmora::test::StandInNatPmp;
using State = PortMapper::State;

namespace {

constexpr int kWaitMs = 20000;  // a generous bound for loopback traffic; never a measurement

PortMapper::Options UpnpOnly(const QUrl& descriptionUrl) {
    PortMapper::Options options;
    options.upnpDescriptionUrl = descriptionUrl;
    options.useNatPmp = false;
    return options;
}

// Waits, with events running, until the condition holds; false when it never does.
bool WaitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(kWaitMs);
    while (!condition() && !deadline.hasExpired()) QTest::qWait(10);
    return condition();
}

}  // namespace

TEST(PortMapperUpnp, MapsWithPortProtocolAndLeaseRenewsAndRemovesOnUnmap) {
    StandInIgd igd({});
    PortMapper::Options options = UpnpOnly(igd.DescriptionUrl());
    options.leaseSeconds = 2;  // renewed after 1 s
    PortMapper mapper(options);
    QSignalSpy changes(&mapper, &PortMapper::StatusChanged);

    mapper.Map(2001);
    EXPECT_EQ(mapper.CurrentState(), State::Mapping);
    ASSERT_TRUE(WaitFor([&] { return mapper.CurrentState() != State::Mapping; }));
    ASSERT_EQ(mapper.CurrentState(), State::Mapped);
    EXPECT_EQ(mapper.ExternalAddress().toStdString(), StandInIgd::kExternalAddress);
    EXPECT_EQ(mapper.ExternalPort(), 2001);
    EXPECT_EQ(mapper.StatusLine().toStdString(), "Porta 2001 aberta no roteador");
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.last().at(0).value<State>(), State::Mapped);
    EXPECT_EQ(changes.last().at(1).toString().toStdString(), "Porta 2001 aberta no roteador");

    const QList<StandInIgd::Action> actions = igd.Actions();
    ASSERT_FALSE(actions.isEmpty());
    const StandInIgd::Action& add = actions.first();
    EXPECT_EQ(add.name, "AddPortMapping");
    EXPECT_EQ(add.args.value("NewExternalPort"), "2001");
    EXPECT_EQ(add.args.value("NewInternalPort"), "2001");
    EXPECT_EQ(add.args.value("NewProtocol"), "TCP");
    EXPECT_EQ(add.args.value("NewLeaseDuration"), "2");
    EXPECT_EQ(add.args.value("NewInternalClient"), "127.0.0.1");  // the address that reached the router
    EXPECT_EQ(add.args.value("NewEnabled"), "1");

    // While the mapping is wanted, the lease is renewed before it runs out.
    ASSERT_TRUE(WaitFor([&] { return igd.ActionNames().count("AddPortMapping") >= 2; }));
    EXPECT_EQ(mapper.CurrentState(), State::Mapped);

    mapper.Unmap();
    EXPECT_EQ(mapper.CurrentState(), State::Idle);
    EXPECT_EQ(mapper.StatusLine().toStdString(), "");
    ASSERT_TRUE(WaitFor([&] { return igd.ActionNames().contains("DeletePortMapping"); }));
    const StandInIgd::Action remove = igd.Actions().last();
    EXPECT_EQ(remove.name, "DeletePortMapping");
    EXPECT_EQ(remove.args.value("NewExternalPort"), "2001");
    EXPECT_EQ(remove.args.value("NewProtocol"), "TCP");

    // No renewal after the mapping is gone.
    const qsizetype adds = igd.ActionNames().count("AddPortMapping");
    QTest::qWait(1500);
    EXPECT_EQ(igd.ActionNames().count("AddPortMapping"), adds);
}

TEST(PortMapperUpnp, AnotherPortReplacesTheMappingAndDestructionRemovesIt) {
    StandInIgd igd({});
    {
        PortMapper mapper(UpnpOnly(igd.DescriptionUrl()));
        mapper.Map(2001);
        ASSERT_TRUE(WaitFor([&] { return mapper.CurrentState() == State::Mapped; }));
        mapper.Map(2002);
        ASSERT_TRUE(WaitFor([&] { return mapper.CurrentState() == State::Mapped; }));
        EXPECT_EQ(mapper.Port(), 2002);
        EXPECT_EQ(mapper.StatusLine().toStdString(), "Porta 2002 aberta no roteador");
    }
    // The destructor waited for the removal: no event processing needed to see it.
    QStringList seen;
    for (const StandInIgd::Action& action : igd.Actions())
        if (action.name != "GetExternalIPAddress") seen << action.name + " " + action.args.value("NewExternalPort");
    EXPECT_EQ(seen.join(", ").toStdString(),
              "AddPortMapping 2001, DeletePortMapping 2001, AddPortMapping 2002, DeletePortMapping 2002");
}

const QString kNotOpened =
    "Não foi possível abrir a porta 2001 no roteador: abra-a nas configurações do roteador (redirecionamento de "
    "portas) ou peça ao outro jogador para criar o jogo";

TEST(PortMapperUpnp, RouterAnswersToTheLeaseAndRefusals) {
    struct Case {
        const char* name;
        StandInIgd::Behaviour behaviour;
        State state;
        QStringList leasesAsked;  // NewLeaseDuration of each AddPortMapping
        QString line;
    };
    const QList<Case> cases = {
        {"permanent leases only: asks again without a lease",
         {false, 0, true},
         State::Mapped,
         {"600", "0"},
         "Porta 2001 aberta no roteador"},
        {"port taken on the router",
         {false, 718, false},
         State::Failed,
         {"600"},
         kNotOpened},
        {"not authorised",
         {false, 606, false},
         State::Failed,
         {"600"},
         kNotOpened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInIgd igd(c.behaviour);
        PortMapper mapper(UpnpOnly(igd.DescriptionUrl()));
        QSignalSpy changes(&mapper, &PortMapper::StatusChanged);
        mapper.Map(2001);
        ASSERT_TRUE(WaitFor([&] { return mapper.CurrentState() != State::Mapping; }));
        EXPECT_EQ(mapper.CurrentState(), c.state);
        EXPECT_EQ(mapper.StatusLine().toStdString(), c.line.toStdString());
        EXPECT_EQ(changes.last().at(1).toString().toStdString(), c.line.toStdString());
        QStringList leases;
        for (const StandInIgd::Action& action : igd.Actions())
            if (action.name == "AddPortMapping") leases << action.args.value("NewLeaseDuration");
        EXPECT_EQ(leases.join(" ").toStdString(), c.leasesAsked.join(" ").toStdString());
    }
}

TEST(PortMapperNatPmp, MapsThePortAskedForAndRemovesOnUnmapAndDestruction) {
    StandInNatPmp gateway(false, 0);
    if (gateway.Address().isNull()) GTEST_SKIP() << "no loopback address free for the NAT-PMP port";
    PortMapper::Options options;
    options.useUpnp = false;
    options.natPmpGateway = gateway.Address();
    {
        PortMapper mapper(options);
        mapper.Map(2001);
        ASSERT_TRUE(WaitFor([&] { return mapper.CurrentState() != State::Mapping; }));
        ASSERT_EQ(mapper.CurrentState(), State::Mapped);
        EXPECT_EQ(mapper.ExternalAddress().toStdString(), StandInNatPmp::kExternalAddress);
        EXPECT_EQ(mapper.ExternalPort(), 2001);
        EXPECT_EQ(mapper.StatusLine().toStdString(), "Porta 2001 aberta no roteador");

        mapper.Unmap();
        ASSERT_TRUE(WaitFor([&] { return gateway.Requests().size() >= 3; }));
        mapper.Map(2001);
        ASSERT_TRUE(WaitFor([&] { return mapper.CurrentState() == State::Mapped; }));
    }
    // Public address, mapping for ten minutes, deletion (lifetime 0), and again at destruction.
    QStringList seen;
    for (const StandInNatPmp::Request& r : gateway.Requests())
        seen << QString("%1 %2 %3 %4").arg(r.opcode).arg(r.privatePort).arg(r.publicPort).arg(r.lifetime);
    EXPECT_EQ(seen.join(", ").toStdString(),
              "0 0 0 0, 2 2001 2001 600, 2 2001 0 0, 0 0 0 0, 2 2001 2001 600, 2 2001 0 0");
}

// A gateway that grants another port than ours has not opened ours (the other player dials ours):
// the grant is given back, and the line says plainly that the port is not open and what to do.
TEST(PortMapperNatPmp, AnotherPortGrantedIsGivenBackAndToldAsNotOpen) {
    StandInNatPmp gateway(false, 40001);
    if (gateway.Address().isNull()) GTEST_SKIP() << "no loopback address free for the NAT-PMP port";
    PortMapper::Options options;
    options.useUpnp = false;
    options.natPmpGateway = gateway.Address();
    PortMapper mapper(options);
    mapper.Map(2001);
    ASSERT_TRUE(WaitFor([&] { return mapper.CurrentState() != State::Mapping; }));
    EXPECT_EQ(mapper.CurrentState(), State::Failed);
    EXPECT_EQ(mapper.StatusLine().toStdString(),
              "A porta 2001 não está aberta: o roteador só ofereceu a porta 40001; abra-a nas configurações do "
              "roteador (redirecionamento de portas) ou peça ao outro jogador para criar o jogo");
    ASSERT_TRUE(WaitFor([&] { return gateway.Requests().size() >= 3; }));
    EXPECT_EQ(gateway.Requests().last().lifetime, 0u);  // the grant removed
}

// A router that goes away (a restart) fails the renewal: the line stops saying the port is open.
TEST(PortMapperUpnp, ALostRenewalIsToldAndTheMapperKeepsTrying) {
    auto igd = std::make_unique<StandInIgd>(StandInIgd::Behaviour{});
    PortMapper::Options options = UpnpOnly(igd->DescriptionUrl());
    options.leaseSeconds = 2;  // renewed after 1 s
    options.answerMs = 500;
    options.discoveryMs = 500;
    PortMapper mapper(options);
    mapper.Map(2001);
    ASSERT_TRUE(WaitFor([&] { return mapper.CurrentState() == State::Mapped; }));
    igd.reset();
    ASSERT_TRUE(WaitFor([&] { return mapper.CurrentState() != State::Mapped; }));
    EXPECT_EQ(mapper.CurrentState(), State::Failed);
    EXPECT_EQ(mapper.StatusLine(), kNotOpened);
    mapper.Unmap();
    EXPECT_EQ(mapper.CurrentState(), State::Idle);
}

TEST(PortMapperSilentRouter, NothingAnsweringGivesNotAvailableWhileEventsKeepRunning) {
    struct Case {
        const char* name;
        bool listening;  // a router that accepts and never answers, or nothing at all
    };
    for (const Case& c : {Case{"accepts and never answers", true}, Case{"nothing listening", false}}) {
        SCOPED_TRACE(c.name);
        auto igd = std::make_unique<StandInIgd>(StandInIgd::Behaviour{true, 0, false});
        const QUrl url = igd->DescriptionUrl();
        if (!c.listening) igd.reset();  // the port is closed again
        std::unique_ptr<StandInNatPmp> silentGateway;
        PortMapper::Options options;
        options.upnpDescriptionUrl = url;
        if (c.listening) {
            silentGateway = std::make_unique<StandInNatPmp>(true, 0);
            options.natPmpGateway = silentGateway->Address();
        } else {
            options.natPmpGateway = test::UnusedLoopbackGateway();
        }
        if (options.natPmpGateway.isNull()) options.useNatPmp = false;

        PortMapper mapper(options);
        QTimer ticker;
        int ticks = 0;
        int ticksAtAnswer = -1;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        QObject::connect(&mapper, &PortMapper::StatusChanged, [&](State state) {
            if (state != State::Mapping) ticksAtAnswer = ticks;
        });
        ticker.start(10);
        mapper.Map(2001);
        EXPECT_EQ(mapper.CurrentState(), State::Mapping);
        ASSERT_TRUE(WaitFor([&] { return mapper.CurrentState() != State::Mapping; }));
        EXPECT_EQ(mapper.CurrentState(), State::NotAvailable);
        EXPECT_EQ(mapper.StatusLine().toStdString(),
                  "Roteador sem UPnP/NAT-PMP: talvez seja preciso abrir a porta 2001");
        if (c.listening) {
            // A silent router keeps the search going for a while: the event loop must keep turning.
            EXPECT_GT(ticksAtAnswer, 0) << "the event loop stood still while the router was sought";
            EXPECT_FALSE(silentGateway->Requests().isEmpty());
        }
        mapper.Unmap();
    }
}

// A program stopped by SIGTERM or SIGINT while it holds a mapping removes it from the router
// before it ends, and still ends by that signal. (Started with fork and exec, as the matchmaker
// of the other tests, so that ThreadSanitizer follows it.)
TEST(PortMapperNatPmp, AStopSignalRemovesTheMappingBeforeTheProgramEnds) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        StandInNatPmp gateway(false, 0);
        if (gateway.Address().isNull()) GTEST_SKIP() << "no loopback address free for the NAT-PMP port";
        const QByteArray program = VELMORA_MAPPED_PORT_HOLDER_PATH;
        QByteArray gatewayArg = gateway.Address().toString().toLatin1(), portArg = "2001";
        char* argv[] = {const_cast<char*>(program.constData()), gatewayArg.data(), portArg.data(), nullptr};
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            dup2(out[1], STDOUT_FILENO);
            execv(argv[0], argv);
            _exit(127);
        }
        close(out[1]);
        fcntl(out[0], F_SETFL, O_NONBLOCK);
        QByteArray said;
        const bool spoke = WaitFor([&] {
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n > 0) said.append(buf, n);
            return said.contains('\n');
        });
        close(out[0]);
        kill(holder, spoke ? signal : SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(holder, &status, 0), holder);
        ASSERT_TRUE(spoke);
        ASSERT_EQ(said, "mapped\n");
        // Ended by the signal, not by a return, and only after the router was told.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        const StandInNatPmp::Request last = gateway.Requests().last();
        EXPECT_EQ(last.opcode, 2);
        EXPECT_EQ(last.privatePort, 2001);
        EXPECT_EQ(last.lifetime, 0u);
    }
}
