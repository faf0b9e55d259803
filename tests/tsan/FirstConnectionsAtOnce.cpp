// FirstConnectionsAtOnce.cpp - the first connections a program makes, from two threads at once.
// The hand-over wrapper keeps its own bookkeeping behind a lock it creates on first use; a thread
// that comes second must find that lock made without ThreadSanitizer seeing a race on it. The two
// threads share nothing else and order nothing between them (their only signal is a relaxed flag),
// so any report here is about the wrapper itself. Built only under ThreadSanitizer; the test expects
// a clean exit.
#include <QObject>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

void Connect() {
    QTimer timer;
    QObject receiver;
    QObject::connect(&timer, &QTimer::timeout, &receiver, [] {});
}

}  // namespace

int main() {
    std::atomic<bool> firstDone{false};
    std::thread first([&] {
        Connect();
        firstDone.store(true, std::memory_order_relaxed);
    });
    std::thread second([&] {
        while (!firstDone.load(std::memory_order_relaxed)) std::this_thread::yield();
        Connect();
    });
    first.join();
    second.join();
    std::puts("two threads made their first connections");
    return 0;
}
