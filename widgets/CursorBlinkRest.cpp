// CursorBlinkRest.cpp - the text cursor stops blinking while the keyboard and the mouse rest.
#include "CursorBlinkRest.h"

#include <QApplication>
#include <QEvent>
#include <QStyleHints>
#include <QTimerEvent>

namespace velmora {

CursorBlinkRest::CursorBlinkRest(int restMs, QObject* parent)
    : QObject(parent), m_flashTime(QGuiApplication::styleHints()->cursorFlashTime()), m_restMs(restMs) {
    if (m_flashTime <= 0) return;  // the cursors do not blink anyway
    qApp->installEventFilter(this);
    m_timer.start(m_restMs, this);
}

CursorBlinkRest::~CursorBlinkRest() {
    if (m_resting) QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

void CursorBlinkRest::Rest() {
    m_timer.stop();
    if (m_resting) return;
    m_resting = true;
    // Every edit stops its blink timer and draws its cursor lit.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CursorBlinkRest::Wake() {
    m_timer.start(m_restMs, this);
    if (!m_resting) return;
    m_resting = false;
    QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

bool CursorBlinkRest::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn: Wake(); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void CursorBlinkRest::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) Rest();
    else QObject::timerEvent(event);
}

}  // namespace velmora
