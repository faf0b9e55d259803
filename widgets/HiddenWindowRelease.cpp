// HiddenWindowRelease.cpp - dialogs give back their window and its drawing buffer while hidden.
#include "HiddenWindowRelease.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace velmora {
namespace {

// QWidget::destroy is protected; this is the way to it for widgets of every class.
struct WindowAccess : QWidget {
    using QWidget::destroy;
};

void LetGoOfWindow(QWidget* window) { (window->*(&WindowAccess::destroy))(true, false); }

}  // namespace

HiddenWindowRelease::HiddenWindowRelease(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

HiddenWindowRelease::~HiddenWindowRelease() { qApp->removeEventFilter(this); }

bool HiddenWindowRelease::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Hide || event->spontaneous()) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) return false;
    // Once the hiding is over (and whatever loop the dialog ran has returned); a dialog shown
    // again in the meantime keeps its window.
    QTimer::singleShot(0, this, [dialog = QPointer<QDialog>(dialog)] {
        // A dialog closed with done() has already lost its window, but not yet its buffer.
        if (dialog && !dialog->isVisible() && dialog->backingStore()) LetGoOfWindow(dialog);
    });
    return false;
}

}  // namespace velmora
