// QueuedCallDestroyedByCaller.cpp - many calls queued from a std::thread to the main thread, each
// carrying data of its own. When the main thread has run a call before the queuing thread has let
// go of it, the queuing thread destroys it; that is ordered by Qt's reference count and must not be
// reported. Built only under ThreadSanitizer; the test expects a clean exit.
#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int kCalls = 20000;
    std::atomic<int> ran{0};
    long long total = 0;
    std::thread caller([&] {
        for (int i = 0; i < kCalls; ++i) {
            // A captured value the call reads and its destruction frees.
            auto text = std::make_shared<std::string>(std::to_string(i));
            QMetaObject::invokeMethod(
                &app,
                [text, &total, &ran] {
                    total += static_cast<long long>(text->size());
                    ran.fetch_add(1, std::memory_order_relaxed);
                },
                Qt::QueuedConnection);
            // Let the main thread catch up now and then, so that it often runs a call at once.
            while (ran.load(std::memory_order_relaxed) < i - 4) std::this_thread::yield();
        }
    });
    while (ran.load(std::memory_order_relaxed) < kCalls) QCoreApplication::processEvents();
    caller.join();
    std::printf("%d queued calls ran (%lld characters)\n", kCalls, total);
    return 0;
}
