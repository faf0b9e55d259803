// QtHandover.cpp - in ThreadSanitizer builds only: makes the hand-overs through Qt's event queue
// visible to ThreadSanitizer.
//
// Qt is not built with ThreadSanitizer, so the lock that guards its posted-event queue is invisible
// to it: data that one thread hands to another through a queued call (invokeMethod, a queued signal,
// QTimer::singleShot) would look like a race. Every program of ours is linked with --wrap for the
// Qt functions that start such a call (see CMakeLists.txt); the wrappers release a sync point before
// the call is queued, and wrap the slot object so that it acquires that point before it runs (and
// before it is destroyed) and releases it when it has run. That is exactly the ordering Qt's queue
// guarantees, nothing more: a thread that touches shared data without going through the queue (or a
// lock) is still reported.
#include <QMetaObject>
#include <QObject>
#include <QTimer>

extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);

namespace {

char g_queue;  // the sync point standing for Qt's posted-event queue

using QtPrivate::QSlotObjectBase;

// A slot object around another: the calls Qt makes on it are ordered after the queued call began.
class HandedOver final : public QSlotObjectBase {
public:
    explicit HandedOver(QSlotObjectBase* inner) : QSlotObjectBase(&Impl), m_inner(inner) {}

private:
    static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
        auto* me = static_cast<HandedOver*>(self);
        switch (which) {
        case Destroy:
            __tsan_acquire(&g_queue);
            me->m_inner->destroyIfLastRef();
            delete me;
            break;
        case Call:
            __tsan_acquire(&g_queue);
            me->m_inner->call(receiver, args);
            __tsan_release(&g_queue);
            break;
        case Compare: *ret = me->m_inner->compare(args); break;
        default: break;
        }
    }

    QSlotObjectBase* m_inner;
};

// Everything the calling thread did so far, the wrapper's own making included, happens before the
// slot runs on the receiving thread.
QSlotObjectBase* Wrap(QSlotObjectBase* slot) {
    QSlotObjectBase* wrapped = slot ? new HandedOver(slot) : nullptr;
    __tsan_release(&g_queue);
    return wrapped;
}

}  // namespace

extern "C" {

// QMetaObject::invokeMethodImpl(QObject*, QSlotObjectBase*, Qt::ConnectionType, void*)
bool __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject*, QSlotObjectBase*, Qt::ConnectionType, void*);
bool __wrap__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
    QObject* object, QSlotObjectBase* slot, Qt::ConnectionType type, void* ret) {
    return __real__ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv(
        object, Wrap(slot), type, ret);
}

// QTimer::singleShotImpl(int, Qt::TimerType, const QObject*, QSlotObjectBase*)
void __real__ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE(int, Qt::TimerType,
                                                                                                const QObject*,
                                                                                                QSlotObjectBase*);
void __wrap__ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE(int msec,
                                                                                                Qt::TimerType type,
                                                                                                const QObject* receiver,
                                                                                                QSlotObjectBase* slot) {
    __real__ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE(msec, type, receiver,
                                                                                               Wrap(slot));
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
    return __real__ZN7QObject11connectImplEPKS_PPvS1_S3_PN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPKiPK11QMetaObject(
        sender, signal, receiver, slotPtr, Wrap(slot), type, types, senderMeta);
}

// QMetaObject::activate(QObject*, const QMetaObject*, int, void**): a signal is emitted; a queued
// connection hands its arguments over to the receiver's thread.
void __real__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject*, const QMetaObject*, int, void**);
void __wrap__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(QObject* sender, const QMetaObject* meta, int index,
                                                        void** args) {
    __tsan_release(&g_queue);
    __real__ZN11QMetaObject8activateEP7QObjectPKS_iPPv(sender, meta, index, args);
}

}  // extern "C"
