// PlantedRace.cpp - a real race of ours between a std::thread and lambdas queued through Qt's event
// queue. Built only under ThreadSanitizer: the suppression file must not hide it, so this program
// must be reported (the test that runs it expects ThreadSanitizer's data-race report).
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {
int g_unguarded = 0;  // written by the thread, read by the queued lambdas, with no lock at all
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::thread writer([] {
        for (int i = 0; i < 1000; ++i) {
            g_unguarded = i;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    int seen = 0;
    QTimer::singleShot(20, &app, [&] { seen += g_unguarded; });
    QTimer::singleShot(40, &app, [&] {
        QMetaObject::invokeMethod(
            &app,
            [&] {
                seen += g_unguarded;
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    });
    app.exec();
    writer.join();
    std::printf("planted race ran (%d)\n", seen);
    return 0;
}
