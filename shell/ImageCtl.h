// ImageCtl.h - a picture control that reports clicks, double clicks and mouse moves, and a
// helper that loads the program's pictures.
#pragma once

#include <QLabel>
#include <QPixmap>

class QMouseEvent;

namespace velmora {

// A picture (or an invisible area when it has none) with the mouse events the shell's
// windows answer.
class TImage : public QLabel {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);
    // Place and size as left, top, width, height relative to the parent.
    TImage(QWidget* parent, int left, int top, int width, int height);

signals:
    void Click();
    void DblClick();
    void MouseMove();
    void MouseDown(QMouseEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

// A picture of the program's resources; a missing one gives a dark stand-in of the given size,
// so that a window still has its shape.
QPixmap LoadPicture(const QString& resourcePath, QSize fallbackSize = {});

// The dark theme the program's dialogs and message boxes share (empty when it is missing).
QString DialogStyleSheet();

// Moves a top-level window with the mouse from a press inside its drag strip: through the
// window manager where it can, by hand elsewhere.
class WindowDragger : public QObject {
public:
    explicit WindowDragger(QWidget* strip);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_strip;
    bool m_dragging = false;
    QPoint m_offset;
};

}  // namespace velmora
