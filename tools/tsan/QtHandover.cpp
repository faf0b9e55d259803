// QtHandover.cpp - in ThreadSanitizer builds only: makes the hand-overs through Qt's event queue
// visible to ThreadSanitizer.
//
// Qt is not built with ThreadSanitizer, so the lock that guards its posted-event queue is invisible
// to it: data that one thread hands to another through a queued call (invokeMethod, a queued signal,
// QTimer::singleShot) would look like a race. Every program of ours is linked with --wrap for the
// Qt functions that start such a call (see CMakeLists.txt). The wrappers tell ThreadSanitizer about
// exactly the ordering Qt's queue guarantees, and nothing more:
// - a queued call (invokeMethod, or singleShot to an object of another thread): everything the
//   calling thread did before the call happens before the slot runs, through a sync point of that
//   one call; a blocking call also orders the slot before the caller goes on;
// - a signal: each connection has a sync point of its own, released by an emission only when Qt
//   queues the call for that connection (a queued or blocking connection, or an automatic one whose
//   receiver lives in another thread), and acquired by the slot only when it runs from the queue;
// - a direct call, a direct connection, or a singleShot that stays in the calling thread: nothing.
// A thread that touches shared data without going through the queue (or a lock) is still reported.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <unordered_map>
#include <vector>

extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
extern "C" void AnnotateIgnoreSyncBegin(const char* file, int line);
extern "C" void AnnotateIgnoreSyncEnd(const char* file, int line);
extern "C" void AnnotateIgnoreReadsBegin(const char* file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char* file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);

namespace {

using QtPrivate::QSlotObjectBase;

// The bookkeeping of this file, hidden from ThreadSanitizer: its lock must not order the threads
// that take it (that would hide races of the program), and so its data is not checked either. The
// sync points released while it is held are released as usual.
class Unobserved {
public:
    // The lock is made on first use, before synchronisation is hidden: a thread that finds it made
    // by another must see that ordering.
    Unobserved() : m_mutex(Mutex()) {
        AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
        m_mutex.lock();
        AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~Unobserved() {
        AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
        AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
        AnnotateIgnoreSyncBegin(__FILE__, __LINE__);
        m_mutex.unlock();
        AnnotateIgnoreSyncEnd(__FILE__, __LINE__);
    }
    Unobserved(const Unobserved&) = delete;
    Unobserved& operator=(const Unobserved&) = delete;

private:
    static std::mutex& Mutex() {
        static auto* mutex = new std::mutex;  // never destroyed: emissions may outlive static destruction
        return *mutex;
    }

    std::mutex& m_mutex;
};

// One signal of one class: the class that declares it and its index among that class's signals.
struct Signal {
    const QMetaObject* meta = nullptr;
    int index = -1;
    bool operator==(const Signal&) const = default;
};

// The emissions running in this thread, innermost last: a connection's slot called while its own
// signal is being emitted in this thread is a direct call.
struct Emission {
    const QObject* sender;
    Signal signal;
};
thread_local std::vector<Emission> t_emitting;

class HandedOver;
// The wrapped connections of each sender, for the emissions to find.
std::unordered_multimap<const QObject*, HandedOver*>& Connections() {
    static auto* connections = new std::unordered_multimap<const QObject*, HandedOver*>;
    return *connections;
}

// A slot object around another, with the sync point of one queued call or of one connection.
class HandedOver final : public QSlotObjectBase {
public:
    // One queued call; `done`, when given, is released once the slot has run (a blocking call).
    HandedOver(QSlotObjectBase* inner, char* done) : QSlotObjectBase(&Impl), m_inner(inner), m_done(done) {
        __tsan_release(&m_made);
    }

    // One connection of sender's signal to a slot that runs in receiver's thread.
    HandedOver(QSlotObjectBase* inner, const QObject* sender, Signal signal, const QObject* receiver,
               Qt::ConnectionType type)
        : QSlotObjectBase(&Impl),
          m_inner(inner),
          m_connection(true),
          m_sender(sender),
          m_signal(signal),
          m_receiver(const_cast<QObject*>(receiver)),
          m_type(type) {
        {
            Unobserved hidden;
            Connections().emplace(sender, this);
        }
        __tsan_release(&m_made);
    }

    // Everything this thread did so far happens before the slot runs from the queue.
    void Release() { __tsan_release(&m_handover); }

    // Whether Qt queues the call of this connection for an emission in the calling thread (the
    // choice QMetaObject::activate makes).
    bool QueuedFromHere() const {
        switch (int(m_type) & 0x7) {
        case Qt::QueuedConnection:
        case Qt::BlockingQueuedConnection: return true;
        case Qt::AutoConnection: return m_receiver && m_receiver->thread() != QThread::currentThread();
        default: return false;
        }
    }

    const Signal& ConnectedSignal() const { return m_signal; }

private:
    static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
        auto* me = static_cast<HandedOver*>(self);
        switch (which) {
        case Destroy:
            __tsan_acquire(&me->m_made);
            __tsan_acquire(&me->m_handover);
            // Every call made so far: whichever thread drops the last reference destroys the slot,
            // after the threads that called it let go of theirs (Qt counts them with ordered atomics).
            __tsan_acquire(&me->m_called);
            // A blocking call's caller destroys the call once the slot has run in the other thread.
            if (me->m_done) __tsan_acquire(me->m_done);
            if (me->m_connection) {
                Unobserved hidden;
                auto [first, last] = Connections().equal_range(me->m_sender);
                for (auto it = first; it != last; ++it) {
                    if (it->second == me) {
                        Connections().erase(it);
                        break;
                    }
                }
            }
            me->m_inner->destroyIfLastRef();
            delete me;
            break;
        case Call:
            __tsan_acquire(&me->m_made);
            if (me->m_connection && me->CalledDirectly()) {
                me->m_inner->call(receiver, args);
                __tsan_release(&me->m_called);
                break;
            }
            __tsan_acquire(&me->m_handover);
            me->m_inner->call(receiver, args);
            if (me->m_done) __tsan_release(me->m_done);
            __tsan_release(&me->m_called);  // last: the wrapper may be destroyed from here on
            break;
        case Compare: *ret = me->m_inner->compare(args); break;
        default: break;
        }
    }

    // The slot is called by its own signal's emission in this thread, not from the queue.
    bool CalledDirectly() const {
        if (t_emitting.empty()) return false;
        const Emission& e = t_emitting.back();
        return e.sender == m_sender && e.signal == m_signal;
    }

    QSlotObjectBase* m_inner;
    // The sync points: their addresses are all ThreadSanitizer uses. m_made orders the making of this
    // wrapper before its use (Qt publishes a connection to the emitting threads with atomics that
    // ThreadSanitizer does not see); m_handover is the hand-over itself; m_called orders every call
    // before the destruction, which may come from another thread.
    char m_made = 0;
    char m_handover = 0;
    char m_called = 0;
    char* m_done = nullptr;
    bool m_connection = false;
    const QObject* m_sender = nullptr;
    Signal m_signal;
    QPointer<QObject> m_receiver;
    Qt::ConnectionType m_type = Qt::AutoConnection;
};

// Whether a call to receiver's thread stays in the calling thread (and so is made directly, or by a
// timer of this thread).
bool InThisThread(const QObject* receiver) { return !receiver || receiver->thread() == QThread::currentThread(); }

// The signal a connect names by its member-function pointer, as QObject::connect finds it.
Signal FindSignal(void** signal, const QMetaObject* senderMeta) {
    for (const QMetaObject* m = senderMeta; m && signal; m = m->superClass()) {
        int index = -1;
        void* args[] = {&index, signal};
        m->static_metacall(QMetaObject::IndexOfMethod, 0, args);
        if (index >= 0) return {m, index};
    }
    return {};
}

// One queued call: released now, acquired when the slot runs.
QSlotObjectBase* WrapCall(QSlotObjectBase* slot, char* done = nullptr) {
    auto* wrapped = new HandedOver(slot, done);
    wrapped->Release();
    return wrapped;
}

}  // namespace

extern "C" {

// QMetaObject::invokeMethodImpl(QObject*, QSlotObjectBase*, Qt::ConnectionType, void*)
bool __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject*, QSlotObjectBase*, Qt::ConnectionType, void*);
bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* object, QSlotObjectBase* slot, Qt::ConnectionType type, void* ret) {
    const bool direct = type == Qt::DirectConnection || (type == Qt::AutoConnection && InThisThread(object));
    if (direct || !slot) {
        return __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
            object, slot, type, ret);
    }
    char done = 0;  // a blocking call returns after the slot has run: the slot happens before what follows
    const bool blocking = type == Qt::BlockingQueuedConnection;
    const bool result =
        __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
            object, WrapCall(slot, blocking ? &done : nullptr), type, ret);
    if (blocking) __tsan_acquire(&done);
    return result;
}

// QTimer::singleShotImpl(int, Qt::TimerType, const QObject*, QSlotObjectBase*)
void __real__ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE(int, Qt::TimerType,
                                                                                                const QObject*,
                                                                                                QSlotObjectBase*);
void __wrap__ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE(int msec,
                                                                                                Qt::TimerType type,
                                                                                                const QObject* receiver,
                                                                                                QSlotObjectBase* slot) {
    // A timer for an object of this thread (or for none) fires in this thread: nothing is handed over.
    __real__ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE(
        msec, type, receiver, InThisThread(receiver) || !slot ? slot : WrapCall(slot));
}

// QObject::connectImpl(const QObject*, void**, const QObject*, void**, QSlotObjectBase*, Qt::ConnectionType,
//                      const int*, const QMetaObject*)
QMetaObject::Connection
__real__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    const QObject*, void**, const QObject*, void**, QSlotObjectBase*, Qt::ConnectionType, const int*,
    const QMetaObject*);
QMetaObject::Connection
__wrap__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
    const QObject* sender, void** signal, const QObject* receiver, void** slotPtr, QSlotObjectBase* slot,
    Qt::ConnectionType type, const int* types, const QMetaObject* senderMeta) {
    const bool wrap = slot && sender && receiver && (int(type) & 0x7) != Qt::DirectConnection;
    QSlotObjectBase* connected =
        wrap ? new HandedOver(slot, sender, FindSignal(signal, senderMeta), receiver, type) : slot;
    return __real__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
        sender, signal, receiver, slotPtr, connected, type, types, senderMeta);
}

// QMetaObject::activate(QObject*, const QMetaObject*, int, void**): a signal is emitted; each
// connection that Qt queues from here hands this thread's work over to its slot.
void __real__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject*, const QMetaObject*, int, void**);
void __wrap__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject* sender, const QMetaObject* meta, int index,
                                                        void** args) {
    const Signal signal{meta, index};
    {
        // Under the lock, so that no connection is destroyed meanwhile.
        Unobserved hidden;
        auto [first, last] = Connections().equal_range(sender);
        for (auto it = first; it != last; ++it)
            if (it->second->ConnectedSignal() == signal && it->second->QueuedFromHere()) it->second->Release();
    }
    t_emitting.push_back({sender, signal});
    __real__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(sender, meta, index, args);
    t_emitting.pop_back();
}

}  // extern "C"
