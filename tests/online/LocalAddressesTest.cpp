// LocalAddressesTest.cpp - the machine's addresses for the play-by-IP list, default route first.
#include "LocalAddresses.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>

using namespace velmora;

// DefaultRouteInterface gets the text of a route table, a header line then one tab-separated row
// per route, and answers with the interface name of the default route it picks, or an empty
// string; each case below differs only in its rows.
TEST(LocalAddresses, TheDefaultRouteIsFoundInTheRouteTable) {
    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct Case {
        QByteArray rows;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"eth0\t0011A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
         "wlan0\t00000000\t0111A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n",
         "wlan0"},
        // Two default routes: the lower metric wins.
        {"wlan0\t00000000\t0111A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
         "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         "eth0"},
        // A default route that is down does not count; no default route at all gives nothing.
        {"eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", ""},
        {"eth0\t0011A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", ""},
        {"garbage\n\n", ""},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(DefaultRouteInterface(header + c.rows).toStdString(), c.expected);
    // Input with not even the header line also gives no interface.
    EXPECT_EQ(DefaultRouteInterface(""), "");
}

TEST(LocalAddresses, TheDefaultInterfaceComesFirstThenTheOthersEachIpv4First) {
    const QList<InterfaceAddress> addresses = {
        {"docker0", "fd00::1", true},   {"docker0", "172.17.0.1", false}, {"eth0", "2001:db8::5", true},
        {"eth0", "192.168.1.5", false}, {"wlan0", "10.0.0.7", false},     {"wlan0", "10.0.0.7", false},
    };
    // With eth0 as the default, its addresses lead with IPv4 before IPv6, then the other
    // interfaces follow in the order they first appear (docker0, then wlan0), each IPv4 first;
    // wlan0's repeated address is listed once.
    EXPECT_EQ(OrderAddresses(addresses, "eth0"),
              (QStringList{"192.168.1.5", "2001:db8::5", "172.17.0.1", "fd00::1", "10.0.0.7"}));
    // With no default interface, every interface keeps its input order, still IPv4 before IPv6
    // within each.
    EXPECT_EQ(OrderAddresses(addresses, ""),
              (QStringList{"172.17.0.1", "fd00::1", "192.168.1.5", "2001:db8::5", "10.0.0.7"}));
}

// Runs on the real interfaces of this machine: every listed string must parse as an address, and
// none may be a loopback address or an IPv6 link-local one.
TEST(LocalAddresses, TheMachineListsNoLoopbackAndNoLinkLocalAddress) {
    for (const QString& text : LocalAddresses()) {
        const QHostAddress address(text);
        EXPECT_FALSE(address.isNull()) << text.toStdString();
        EXPECT_FALSE(address.isLoopback()) << text.toStdString();
        EXPECT_FALSE(address.protocol() == QAbstractSocket::IPv6Protocol && address.isLinkLocal())
            << text.toStdString();
    }
}

TEST(LocalAddresses, OnThisMachineTheDefaultRouteAddressComesFirst) {
    QFile routes("/proc/net/route");
    // Machines without this file skip the test instead of failing it.
    if (!routes.open(QIODevice::ReadOnly)) GTEST_SKIP() << "no Linux route table here";
    const QString iface = DefaultRouteInterface(routes.readAll());
    if (iface.isEmpty()) GTEST_SKIP() << "this machine has no default route";
    QStringList ipv4;
    // The IPv4 addresses of the default interface as Qt reports them; the first entry of
    // LocalAddresses must be one of these.
    for (const QNetworkAddressEntry& e : QNetworkInterface::interfaceFromName(iface).addressEntries())
        if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) ipv4 << e.ip().toString();
    if (ipv4.isEmpty()) GTEST_SKIP() << "the default interface has no IPv4 address";
    const QStringList listed = LocalAddresses();
    ASSERT_FALSE(listed.isEmpty());
    EXPECT_TRUE(ipv4.contains(listed.first())) << listed.first().toStdString();
}
