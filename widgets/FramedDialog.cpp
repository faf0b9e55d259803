// FramedDialog.cpp - the program's own frame and title strip for a dialog laid out by hand.
#include "FramedDialog.h"

#include "DialogTitleStrip.h"

#include <QDialog>
#include <QFrame>

namespace velmora {

namespace {
constexpr int kStripHeight = 28;
constexpr int kFrame = 1;
}  // namespace

DialogTitleStrip* FrameDialog(QDialog* dialog) {
    const QSize client = dialog->size();
    const QPoint shift(kFrame, kFrame + kStripHeight);
    for (QObject* child : dialog->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            widget->move(widget->pos() + shift);

    auto* strip = new DialogTitleStrip(dialog->windowTitle(), dialog);
    strip->setGeometry(kFrame, kFrame, client.width(), kStripHeight);

    // The frame is a child under all the others, so the dialog's own background still shows.
    auto* frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("DialogFrameLine"));
    frame->setStyleSheet(QStringLiteral("#DialogFrameLine { border: 1px solid #8c6a36; background: transparent; }"));
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setGeometry(0, 0, client.width() + 2 * kFrame, client.height() + kStripHeight + 2 * kFrame);
    frame->lower();

    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setFixedSize(frame->size());
    return strip;
}

}  // namespace velmora
