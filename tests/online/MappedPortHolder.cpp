// MappedPortHolder.cpp - a small program for the port-mapping tests: maps a port on a NAT-PMP
// gateway, says "mapped" on standard output once the router holds it, and then waits to be
// stopped by a signal, as the game does while it waits for a friend.
#include "PortMapper.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

using velmora::PortMapper;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s GATEWAY PORT\n", argv[0]);
        return 2;
    }
    PortMapper::Options options;
    options.useUpnp = false;
    options.natPmpGateway = QHostAddress(QString::fromLatin1(argv[1]));
    PortMapper mapper(options);
    PortMapper::RemoveMappingsOnStopSignals();
    QObject::connect(&mapper, &PortMapper::StatusChanged, [](PortMapper::State state, const QString& line) {
        if (state == PortMapper::State::Mapping) return;
        std::printf("%s\n", state == PortMapper::State::Mapped ? "mapped" : qPrintable(line));
        std::fflush(stdout);
    });
    mapper.Map(static_cast<quint16>(QString::fromLatin1(argv[2]).toUInt()));
    return app.exec();
}
