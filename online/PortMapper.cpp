// PortMapper.cpp - the router requests run one after another on a worker thread; their answers
// come back to the mapper's thread as queued calls.
#include "PortMapper.h"

#include "PortMappingProtocols.h"
#include "StopRequests.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {

using portmap::Clock;
using portmap::MapOutcome;
using portmap::MappingProtocol;

// The worker: a queue of tasks run in order on one thread. The thread holds a reference, so a
// worker still busy with a slow router when the mapper goes away finishes on its own.
struct PortMapper::Worker {
    using Task = std::function<void(Worker&)>;

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<Task> tasks;       // guarded by mutex
    bool stopping = false;        // guarded by mutex: finish the queue, then end
    bool finished = false;        // guarded by mutex: the thread has ended its loop
    PortMapper* owner = nullptr;  // guarded by mutex: null once the mapper is gone
    std::thread thread;

    // Used on the worker thread only.
    std::vector<std::unique_ptr<MappingProtocol>> protocols;
    MappingProtocol* holder = nullptr;  // the protocol whose router holds the mapping

    void Run() {
        for (;;) {
            Task task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !tasks.empty(); });
                if (tasks.empty()) {
                    finished = true;
                    done.notify_all();
                    return;
                }
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            task(*this);
        }
    }

    void Enqueue(Task task) {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
        wake.notify_one();
    }

    // Hands an outcome to the mapper's thread, unless the mapper is gone.
    void Report(quint64 attempt, bool renewal, const MapOutcome& outcome) {
        std::lock_guard lock(mutex);
        if (!owner) return;
        PortMapper* target = owner;
        QMetaObject::invokeMethod(
            target, [target, attempt, renewal, outcome] { target->OnOutcome(attempt, renewal, outcome); },
            Qt::QueuedConnection);
    }

    void RemoveHeld(Clock::time_point deadline) {
        if (holder) holder->Remove(deadline);
        holder = nullptr;
    }
};

namespace {

// The mapping task: the protocols in turn, NAT-PMP first (a gateway that speaks it answers at
// once), then UPnP with the rest of the discovery time.
void MapTask(const PortMapper::Options& options, quint16 port, std::vector<std::unique_ptr<MappingProtocol>>& protocols,
             MappingProtocol*& holder, const std::function<void(const MapOutcome&)>& report) {
    const Clock::time_point start = Clock::now();
    const auto discovery = std::chrono::milliseconds(options.discoveryMs);
    protocols.clear();
    std::vector<Clock::time_point> deadlines;
    if (options.useNatPmp) {
        protocols.push_back(portmap::MakeNatPmpProtocol(options.natPmpGateway));
        deadlines.push_back(start + (options.useUpnp ? discovery * 2 / 5 : discovery));
    }
    if (options.useUpnp) {
        protocols.push_back(portmap::MakeUpnpProtocol(options.upnpDescriptionUrl));
        deadlines.push_back(start + discovery);
    }
    bool refused = false;
    quint16 otherPort = 0;  // a port the router offered instead of the one asked for
    for (std::size_t i = 0; i < protocols.size(); ++i) {
        MapOutcome outcome = protocols[i]->Add(port, options.leaseSeconds, deadlines[i]);
        if (outcome.kind == MapOutcome::Kind::Mapped && outcome.externalPort != 0 && outcome.externalPort != port) {
            // The other player dials our port, not that one: give it back and ask the next way.
            protocols[i]->Remove(Clock::now() + std::chrono::milliseconds(options.removeWaitMs));
            otherPort = outcome.externalPort;
            refused = true;
            continue;
        }
        if (outcome.kind == MapOutcome::Kind::Mapped) {
            holder = protocols[i].get();
            report(outcome);
            return;
        }
        refused = refused || outcome.kind == MapOutcome::Kind::Refused;
    }
    MapOutcome none;
    none.kind = refused ? MapOutcome::Kind::Refused : MapOutcome::Kind::NoRouter;
    none.externalPort = otherPort;
    report(none);
}

}  // namespace

namespace {

// The mappers alive on the program's thread: a stop signal removes what their routers hold.
std::vector<PortMapper*>& LiveMappers() {
    static std::vector<PortMapper*> mappers;
    return mappers;
}

// The program's thread answers a stop request within this time or the process ends without it:
// longer than any removal waits, short enough that a stuck program still ends.
constexpr auto kStopTidyLimit = std::chrono::seconds(10);

// The object on the program's thread that receives stop requests, while it lives. The stop
// thread posts to it under the mutex, and the program's thread takes it away under the same mutex
// before it is destroyed, so a request never reaches an object that is gone.
std::mutex g_stopReceiverMutex;
QObject* g_stopReceiver = nullptr;

}  // namespace

PortMapper::PortMapper(QObject* parent) : PortMapper(Options{}, parent) { RemoveMappingsOnStopSignals(); }

PortMapper::PortMapper(const Options& options, QObject* parent)
    : QObject(parent), options_(options), answerDeadline_(new QTimer(this)), renewTimer_(new QTimer(this)) {
    answerDeadline_->setSingleShot(true);
    renewTimer_->setSingleShot(true);
    connect(answerDeadline_, &QTimer::timeout, this, &PortMapper::OnAnswerDeadline);
    connect(renewTimer_, &QTimer::timeout, this, &PortMapper::Renew);
    LiveMappers().push_back(this);
}

void PortMapper::RemoveMappingsOnStopSignals() {
    static bool installed = false;
    if (installed || !QCoreApplication::instance()) return;
    installed = true;
    auto* receiver = new QObject(QCoreApplication::instance());
    {
        std::lock_guard lock(g_stopReceiverMutex);
        g_stopReceiver = receiver;
    }
    QObject::connect(receiver, &QObject::destroyed, [] {
        std::lock_guard lock(g_stopReceiverMutex);
        g_stopReceiver = nullptr;
    });
    // The request comes on a thread of its own; the mappers live on the program's thread, so the
    // removal runs there, and the process ends once it is done.
    platform::CatchStopRequests([] {
        struct Tidy {
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
        };
        auto tidy = std::make_shared<Tidy>();
        {
            std::lock_guard lock(g_stopReceiverMutex);
            if (!g_stopReceiver) return;
            QMetaObject::invokeMethod(g_stopReceiver, [tidy] {
                // As when the window closes: what the routers hold for us is removed, then the program ends.
                for (PortMapper* mapper : LiveMappers()) mapper->StopWorker();
                std::lock_guard lock(tidy->mutex);
                tidy->finished = true;
                tidy->done.notify_all();
            }, Qt::QueuedConnection);
        }
        std::unique_lock lock(tidy->mutex);
        tidy->done.wait_for(lock, kStopTidyLimit, [&] { return tidy->finished; });
    });
}

PortMapper::~PortMapper() {
    std::erase(LiveMappers(), this);
    StopWorker();
}

void PortMapper::StopWorker() {
    if (!worker_) return;
    const auto removeWait = std::chrono::milliseconds(options_.removeWaitMs);
    std::unique_lock lock(worker_->mutex);
    worker_->owner = nullptr;
    worker_->stopping = true;
    // Pending requests are dropped; whatever the router holds is removed.
    worker_->tasks.clear();
    const Clock::time_point deadline = Clock::now() + removeWait;
    worker_->tasks.push_back([deadline](Worker& w) {
        w.RemoveHeld(deadline);
        w.protocols.clear();
    });
    worker_->wake.notify_one();
    const bool finished = worker_->done.wait_for(lock, removeWait, [this] { return worker_->finished; });
    lock.unlock();
    if (finished) worker_->thread.join();
    else worker_->thread.detach();  // a router that does not answer: the thread ends on its own
    worker_.reset();
}

void PortMapper::Map(quint16 port) {
    const quint64 attempt = ++attempt_;
    renewing_ = false;
    port_ = port;
    externalAddress_.clear();
    externalPort_ = 0;
    renewTimer_->stop();
    if (!worker_) {
        worker_ = std::make_shared<Worker>();
        worker_->owner = this;
        worker_->thread = std::thread([worker = worker_] { worker->Run(); });
    }
    const Options options = options_;
    worker_->Enqueue([options, port, attempt](Worker& w) {
        w.RemoveHeld(Clock::now() + std::chrono::milliseconds(options.removeWaitMs));
        MapTask(options, port, w.protocols, w.holder,
                [&w, attempt](const MapOutcome& outcome) { w.Report(attempt, false, outcome); });
    });
    answerDeadline_->start(options_.answerMs);
    SetState(State::Mapping);
}

void PortMapper::Unmap() {
    ++attempt_;
    renewing_ = false;
    answerDeadline_->stop();
    renewTimer_->stop();
    port_ = 0;
    externalAddress_.clear();
    externalPort_ = 0;
    if (worker_) {
        const int removeWaitMs = options_.removeWaitMs;
        worker_->Enqueue([removeWaitMs](Worker& w) {
            w.RemoveHeld(Clock::now() + std::chrono::milliseconds(removeWaitMs));
            w.protocols.clear();
        });
    }
    SetState(State::Idle);
}

void PortMapper::Renew() {
    // A renewal that failed is tried again while the mapping is wanted.
    if ((state_ != State::Mapped && !(state_ == State::Failed && renewing_)) || !worker_) return;
    const quint64 attempt = attempt_;
    const quint16 port = port_;
    const Options options = options_;
    worker_->Enqueue([attempt, port, options](Worker& w) {
        MapOutcome outcome;
        if (w.holder) {
            outcome = w.holder->Add(port, options.leaseSeconds,
                                    Clock::now() + std::chrono::milliseconds(options.answerMs));
        }
        if (outcome.kind == MapOutcome::Kind::Mapped && outcome.externalPort != 0 && outcome.externalPort != port) {
            outcome.kind = MapOutcome::Kind::Refused;
        }
        if (outcome.kind != MapOutcome::Kind::Mapped) {
            // The router may have restarted elsewhere (another address or port for UPnP): look
            // for it again. What it still holds of ours is removed first, where it can be.
            w.RemoveHeld(Clock::now() + std::chrono::milliseconds(options.removeWaitMs));
            MapTask(options, port, w.protocols, w.holder, [&outcome](const MapOutcome& o) { outcome = o; });
        }
        w.Report(attempt, true, outcome);
    });
}

void PortMapper::OnOutcome(quint64 attempt, bool renewal, const MapOutcome& outcome) {
    if (attempt != attempt_) return;  // Map() or Unmap() came since
    answerDeadline_->stop();
    switch (outcome.kind) {
    case MapOutcome::Kind::Mapped:
        renewing_ = false;
        externalAddress_ = outcome.externalAddress;
        externalPort_ = outcome.externalPort;
        if (outcome.leaseSeconds > 0) {
            // Renewed halfway through the lease, so one lost renewal still leaves time for the next.
            const qint64 halfMs = qint64(outcome.leaseSeconds) * 1000 / 2;
            renewTimer_->start(int(std::clamp<qint64>(halfMs, 500, 24 * 3600 * 1000)));
        }
        SetState(State::Mapped);
        break;
    case MapOutcome::Kind::NoRouter:
    case MapOutcome::Kind::Refused:
        externalPort_ = outcome.externalPort;  // a port offered instead of ours, or 0
        if (renewal) {
            // The port may be closed now: say so, and keep trying while the mapping is wanted.
            renewing_ = true;
            renewTimer_->start(kRenewRetryMs);
            SetState(State::Failed);
        } else {
            SetState(outcome.kind == MapOutcome::Kind::Refused ? State::Failed : State::NotAvailable);
        }
        break;
    }
}

void PortMapper::OnAnswerDeadline() {
    if (state_ == State::Mapping) SetState(State::NotAvailable);
}

void PortMapper::SetState(State state) {
    const QString before = StatusLine();
    const State previous = state_;
    state_ = state;
    if (state != previous || StatusLine() != before) emit StatusChanged(state_, StatusLine());
}

QString PortMapper::StatusLine(State state, quint16 port, quint16 externalPort) {
    const QString number = QString::number(port);
    const QString nextStep =
        tr("abra-a nas configurações do roteador (redirecionamento de portas) ou peça ao outro jogador para criar o jogo");
    switch (state) {
    case State::Idle: return {};
    case State::Mapping: return tr("Abrindo a porta %1 no roteador...").arg(number);
    case State::Mapped: return tr("Porta %1 aberta no roteador").arg(number);
    case State::NotAvailable: return tr("Roteador sem UPnP/NAT-PMP: talvez seja preciso abrir a porta %1").arg(number);
    case State::Failed:
        if (externalPort != 0 && externalPort != port)
            return tr("A porta %1 não está aberta: o roteador só ofereceu a porta %2; %3")
                .arg(number)
                .arg(externalPort)
                .arg(nextStep);
        return tr("Não foi possível abrir a porta %1 no roteador: %2").arg(number, nextStep);
    }
    return {};
}

}  // namespace velmora
