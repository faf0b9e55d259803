// RestingPicture.cpp - a large picture that is read when it is drawn and let go while it rests.
#include "RestingPicture.h"

#include "Pictures.h"

#include <QPainter>
#include <QTimerEvent>

namespace velmora {

RestingPicture::RestingPicture(QWidget* parent, const QString& resourcePath, int left, int top, int width, int height,
                               int restMs)
    : ImageButton(parent, left, top, width, height), m_path(resourcePath), m_restMs(restMs) {}

void RestingPicture::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) m_picture = LoadPicture(m_path, size());
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    m_rest.start(m_restMs, this);
}

void RestingPicture::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_rest.timerId()) return ImageButton::timerEvent(event);
    m_rest.stop();
    m_picture = QPixmap();
}

}  // namespace velmora
