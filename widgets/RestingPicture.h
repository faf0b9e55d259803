// RestingPicture.h - a large picture that is read when it is drawn and let go while it rests.
#pragma once

#include "ImageButton.h"

#include <QBasicTimer>
#include <QPixmap>
#include <QString>

namespace velmora {

// Acts as an ImageButton showing the picture `resourcePath` at its top left. The picture is
// read when the button is first drawn and let go `restMs` after it was last drawn; the screen
// keeps what was drawn, and the next paint (a hover over a part laid on it, a window moved over
// it) reads it again, in a few milliseconds. So a window's large background takes no memory
// while the program sits idle. A missing picture is drawn as a dark area.
class RestingPicture : public ImageButton {
public:
    RestingPicture(QWidget* parent, const QString& resourcePath, int left, int top, int width, int height,
                   int restMs = kRestMs);

    static constexpr int kRestMs = 3000;
    bool Holding() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QString m_path;
    int m_restMs;
    QPixmap m_picture;
    QBasicTimer m_rest;
};

}  // namespace velmora
