// DialogFrame.h - the look and behaviour shared by the borderless save and open dialogs.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>
#include <QWidget>

class QLayout;
class QListWidget;

namespace velmora {

// The top strip of a borderless window: shows the strip picture and a title, and drags its
// window (through the window system when it can, else by following the pointer).
class TMoveStrip : public QWidget {
public:
    TMoveStrip(const QString& title, QWidget* parent);
    QSize sizeHint() const override;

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

// A borderless dialog in the program's dark look, with a thin frame around it.
class TBorderlessDialog : public QDialog {
public:
    explicit TBorderlessDialog(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;
    // Lays the dialog out: the dragging strip on top, then the body with the program's margins,
    // and fixes the dialog's size to what that needs.
    void SetFrameLayout(QWidget* strip, QLayout* body);
    // A message box in the dialog's look; its text is shown as plain text.
    void Say(const QString& title, const QString& text);
    // The same, once the events being handled now are done (for use while the dialog is shown).
    void SayLater(const QString& title, const QString& text);
};

// Places a window so that its centre is the centre of another (nothing without another).
void CentreOn(QWidget* window, const QWidget* on);
// The row of the selected line, or -1 when no line is selected.
int SelectedRow(const QListWidget* list);

}  // namespace velmora
