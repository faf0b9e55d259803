// DialogFrame.h - the look and behaviour shared by the borderless save and open dialogs.
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class QDialog;

namespace velmora {

// The top strip of a borderless window: shows the strip picture and a title, and drags its
// window (through the window system when it can, else by following the pointer).
class TMoveStrip : public QWidget {
public:
    TMoveStrip(const QString& title, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString m_title;
    bool m_dragging = false;
    QPoint m_grabOffset;  // pointer position minus window position when the drag began
};

// Borderless dialog in the program's dark look.
void ApplyDialogLook(QDialog* dialog);
// Places a window so that its centre is the centre of another (nothing without another).
void CentreOn(QWidget* window, const QWidget* on);

}  // namespace velmora
