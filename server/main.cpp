// main.cpp - velmora-matchmaker: reads the settings, opens the store and serves until told to
// stop (SIGINT or SIGTERM).
#include <csignal>
#include <cstdio>
#include <iostream>

#include "Config.h"
#include "Service.h"

using namespace velmora::server;

int main(int argc, char** argv) {
    Config config;
    bool help = false;
    std::string error;
    if (!ParseConfig(argc, argv, &config, &help, &error)) {
        std::cerr << "velmora-matchmaker: " << error << "\n";
        return 2;
    }
    if (help) {
        std::cout << HelpText("velmora-matchmaker");
        return 0;
    }

    // Block the stop signals in every thread; this one waits for them below.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<WaitingStore> store;
    try {
        if (config.store == StoreKind::Redis) {
            store = MakeRedisStore({config.redisHost, config.redisPort, config.redisPrefix, config.redisTimeoutMs});
        } else {
            store = MakeMemoryStore();
        }
    } catch (const StoreUnavailable& e) {
        std::cerr << "velmora-matchmaker: " << e.what() << "\n";
        return 1;
    }

    Service service(config, std::move(store));
    if (!service.Start(&error)) {
        std::cerr << "velmora-matchmaker: " << error << "\n";
        return 1;
    }
    // Tests that start the service with --port 0 read the chosen port from this line.
    std::cerr << "velmora-matchmaker: serving http://" << EntryAddress(config.listen, service.Port())
              << std::string(kQueryPath);
    if (service.RelayPort() != 0) std::cerr << ", relay on port " << service.RelayPort();
    std::cerr << std::endl;
    int signal = 0;
    sigwait(&stop, &signal);
    std::cerr << "velmora-matchmaker: stopping\n";
    service.Stop();
    return 0;
}
