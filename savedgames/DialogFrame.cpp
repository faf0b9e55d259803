// DialogFrame.cpp - the borderless dialogs' look, their dragging strip, centring and message boxes.
#include "DialogFrame.h"

#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace velmora {

namespace {

// Used when the program's stylesheet is not available.
const char FallbackStyle[] = R"(
QDialog { background: #1b1815; color: #eee3cc; }
QLabel { color: #eee3cc; }
QListWidget { background: #0e0c0a; color: #eee3cc; border: 1px solid #5c4b33;
              selection-background-color: #8c6a36; selection-color: #ffffff; outline: 0; }
QLineEdit { background: #0e0c0a; color: #eee3cc; border: 1px solid #5c4b33; padding: 2px; }
QPushButton { background: #3b3127; color: #f2e8d3; border: 1px solid #7d6747; border-radius: 3px;
              padding: 4px 16px; min-width: 64px; }
QPushButton:hover { background: #4d4033; }
QPushButton:pressed { background: #2a231c; }
QPushButton:disabled { color: #6f6656; border-color: #4a3f30; }
)";

// The program's stylesheet is read whole, as UTF-8, from the compiled-in pictures. The fallback
// applies when that resource cannot be opened.
QString DialogStyle() {
    QFile qss(QStringLiteral(":/style/velmora.qss"));
    if (qss.open(QIODevice::ReadOnly)) return QString::fromUtf8(qss.readAll());
    return QString::fromLatin1(FallbackStyle);
}

}  // namespace

TMoveStrip::TMoveStrip(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {
    // The object name lets the stylesheet pick out the strip.
    setObjectName(QStringLiteral("ImageAreaMove"));
    setCursor(Qt::SizeAllCursor);
}

QSize TMoveStrip::sizeHint() const { return QSize(200, 28); }

void TMoveStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The picture is static, so it is loaded once, on the first paint, and shared by every strip.
    // When it is missing, a gradient with a line along the bottom is drawn instead.
    static const QPixmap strip(QStringLiteral(":/images/dialog_strip.png"));
    if (!strip.isNull()) {
        p.drawPixmap(rect(), strip);
    } else {
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(0x5a, 0x47, 0x2e));
        g.setColorAt(1, QColor(0x2a, 0x21, 0x17));
        p.fillRect(rect(), g);
        p.setPen(QColor(0x8c, 0x6a, 0x36));
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0xf2, 0xe8, 0xd3));
    // The title is inset 10 pixels on each side and centred vertically.
    p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, m_title);
}

void TMoveStrip::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    QWidget* w = window();
    // When the window system takes the drag, startSystemMove answers true and no drag state is
    // kept here. Otherwise the window follows the pointer through mouseMoveEvent.
    if (w->windowHandle() && w->windowHandle()->startSystemMove()) return;
    m_dragging = true;
    // Pointer at (500,300) and window at (400,250) give an offset of (100,50). The pointer moving
    // to (520,310) then puts the window at (420,260).
    m_grabOffset = e->globalPosition().toPoint() - w->pos();
}

void TMoveStrip::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragging) window()->move(e->globalPosition().toPoint() - m_grabOffset);
}

void TMoveStrip::mouseReleaseEvent(QMouseEvent* e) {
    // Only the left button's release ends the drag, matching the press that began it.
    if (e->button() == Qt::LeftButton) m_dragging = false;
}

TBorderlessDialog::TBorderlessDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    // A stylesheet set on the dialog reaches every child widget, including the message boxes Say
    // creates with the dialog as parent.
    setStyleSheet(DialogStyle());
    setModal(true);
}

void TBorderlessDialog::SetFrameLayout(QWidget* strip, QLayout* body) {
    body->setContentsMargins(12, 10, 12, 12);
    body->setSpacing(10);
    auto* outer = new QVBoxLayout(this);
    // The one-pixel outer margin leaves room for the frame line that paintEvent draws around the
    // edge.
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    outer->addWidget(strip);
    outer->addLayout(body);
    // This comes after both parts are in the layout, so sizeHint includes the strip and the body.
    setFixedSize(sizeHint());
}

void TBorderlessDialog::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setPen(QColor(0x8c, 0x6a, 0x36));
    // Shrinking by one pixel on the right and bottom keeps the rectangle's far edges inside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TBorderlessDialog::Say(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    // With plain text, a message containing '<' is never read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TBorderlessDialog::SayLater(const QString& title, const QString& text) {
    // Title and text are copied into the lambda. With this as the context, the call runs once
    // control is back in the event loop, and is dropped if the dialog is gone by then.
    QTimer::singleShot(0, this, [this, title, text] { Say(title, text); });
}

void CentreOn(QWidget* window, const QWidget* on) {
    if (!on) return;
    const QRect main = on->frameGeometry();
    const QSize own = window->frameGeometry().size();
    // A window at (100,100) sized 800x600, with an own size of 300x200, moves to (100+400-150,
    // 100+300-100) = (350,300).
    window->move(main.left() + main.width() / 2 - own.width() / 2, main.top() + main.height() / 2 - own.height() / 2);
}

int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    // The first selected item is used; with single selection it is the only one.
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

}  // namespace velmora
