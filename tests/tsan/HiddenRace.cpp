// HiddenRace.cpp - a real race of ours that a careless hand-over would hide: a std::thread writes a
// plain int and then makes a direct call (which synchronises nothing), and the UI thread reads the
// int a little later in timer slots, with no lock. Built only under ThreadSanitizer: the race must
// be reported (the test that runs it expects ThreadSanitizer's data-race report).
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <thread>

namespace {
int g_unguarded = 0;  // written by the thread, read by the timer slots, with no lock at all
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::thread writer([] {
        QObject local;
        g_unguarded = 42;
        // Direct, in the writer's own thread: nothing is handed over to any other thread.
        QMetaObject::invokeMethod(&local, [] {}, Qt::DirectConnection);
        QMetaObject::invokeMethod(&local, [] {});
    });
    int seen = 0;
    // A single-shot slot and a timer's connected slot, both in the UI thread, 5 ms later.
    QTimer::singleShot(5, &app, [&] { seen += g_unguarded; });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        seen += g_unguarded;
        QCoreApplication::quit();
    });
    timer.start(10);
    app.exec();
    writer.join();
    std::printf("hidden race ran (%d)\n", seen);
    return 0;
}
