// MoveListColumns.cpp - draws the move list's lines in three columns: number, white, black.
#include "MoveListColumns.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace velmora {

namespace {

// The widest moves either notation writes.
const QStringList& WidestMoves() {
    static const QStringList moves{QStringLiteral("exd8=Q#"), QStringLiteral("Qh4xe1#"), QStringLiteral("O-O-O#")};
    return moves;
}
constexpr int Gap = 4;             // between the number and the move
constexpr int SmallestPixels = 8;  // a long line shrinks down to this size, no further

int WidestMoveWidth(const QFontMetrics& fm) {
    int widest = 0;
    for (const QString& move : WidestMoves()) widest = std::max(widest, fm.horizontalAdvance(move));
    return widest;
}

// The font, made smaller pixel by pixel until `fits` holds or it reaches the smallest size.
template <class Fits>
QFont FittingFont(const QFont& font, Fits fits) {
    QFont f = font;
    int pixels = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    while (!fits(QFontMetrics(f)) && pixels > SmallestPixels) f.setPixelSize(--pixels);
    return f;
}

}  // namespace

MoveListColumns::Cells MoveListColumns::Split(const QString& line) {
    // White's line: blanks, a number, a dot, then the move. Read by hand: a regular expression
    // here would bring the pattern compiler's memory in at the first move.
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace()) ++i;
    const qsizetype blanks = i;
    while (i < line.size() && line[i].isDigit()) ++i;
    if (i > blanks && i < line.size() && line[i] == u'.')
        return {line.mid(blanks, i + 1 - blanks), line.mid(i + 1).trimmed(), {}, {}};
    // Black's moves come after blanks; a closing line starts at once.
    if (blanks > 0) return {{}, {}, line.trimmed(), {}};
    return {{}, {}, {}, line.trimmed()};
}

MoveListColumns::Placement MoveListColumns::Place(const Cells& cells, const QRect& row, const QFont& font) {
    Placement place;
    if (!cells.note.isEmpty() || (cells.number.isEmpty() && cells.white.isEmpty() && cells.black.isEmpty())) {
        place.font =
            FittingFont(font, [&](const QFontMetrics& fm) { return fm.horizontalAdvance(cells.note) <= row.width(); });
        place.note = row;
        return place;
    }
    // A number or a move wider than usual (a game set up at move 1000) takes a smaller font
    // rather than being cut.
    auto layout = [&](const QFontMetrics& fm) {
        const int numberWidth =
            std::max(fm.horizontalAdvance(QStringLiteral("000.")), fm.horizontalAdvance(cells.number));
        const int moveLeft = row.left() + numberWidth + Gap;
        const int moveRoom = row.right() + 1 - moveLeft;
        // Black's column: in the middle of the moves' room when the widest move fits there,
        // else as far right as lets it fit; a wider move still moves left as far as it needs.
        int blackLeft = std::min(moveLeft + moveRoom / 2, row.right() + 1 - WidestMoveWidth(fm));
        blackLeft = std::min(blackLeft, row.right() + 1 - fm.horizontalAdvance(cells.black));
        blackLeft = std::max(blackLeft, moveLeft);
        Placement p;
        p.number = QRect(row.left(), row.top(), numberWidth, row.height());
        p.white = QRect(moveLeft, row.top(), moveRoom, row.height());
        p.black = QRect(blackLeft, row.top(), row.right() + 1 - blackLeft, row.height());
        return p;
    };
    place.font = FittingFont(font, [&](const QFontMetrics& fm) {
        const Placement p = layout(fm);
        return fm.horizontalAdvance(cells.white) <= p.white.width() &&
               fm.horizontalAdvance(cells.black) <= p.black.width() &&
               fm.horizontalAdvance(cells.number) <= p.number.width();
    });
    const QFont chosen = place.font;
    place = layout(QFontMetrics(chosen));
    place.font = chosen;
    return place;
}

void MoveListColumns::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The background and selection as the style draws them, without the text.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);

    QRect row = option.rect.adjusted(2, 0, -2, 0);
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(option.widget)) {
        // A row may reach past what the list shows (under the scroll bar): the cells keep to
        // the part that is seen.
        row.setRight(std::min(row.right(), area->viewport()->width() - 3));
        // The room of the scroll bar stays free while it is hidden.
        const QScrollBar* bar = area->verticalScrollBar();
        if (bar && !bar->isVisible() && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            row.setRight(row.right() - bar->sizeHint().width());
    }
    const Cells cells = Split(index.data(Qt::DisplayRole).toString());
    const Placement place = Place(cells, row, option.font);

    painter->save();
    painter->setFont(place.font);
    const bool selected = option.state & QStyle::State_Selected;
    if (!cells.note.isEmpty()) {
        painter->setPen(selected ? QColor(0xff, 0xff, 0xff) : QColor(0xec, 0xe8, 0xe0));
        painter->drawText(place.note, Qt::AlignLeft | Qt::AlignVCenter, cells.note);
    } else {
        painter->setPen(selected ? QColor(0xff, 0xf8, 0xec) : QColor(0xb8, 0xa8, 0x88));
        painter->drawText(place.number, Qt::AlignRight | Qt::AlignVCenter, cells.number);
        painter->setPen(selected ? QColor(0xff, 0xff, 0xff) : QColor(0xec, 0xe8, 0xe0));
        painter->drawText(place.white, Qt::AlignLeft | Qt::AlignVCenter, cells.white);
        painter->drawText(place.black, Qt::AlignLeft | Qt::AlignVCenter, cells.black);
    }
    painter->restore();
}

QSize MoveListColumns::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(option.fontMetrics.height() + 2);
    // The lines are made to fit the list's width: a row never asks to be wider than what the
    // list shows, so the list never reaches under its scroll bar.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(option.widget))
        size.setWidth(std::min(size.width(), area->viewport()->width()));
    return size;
}

}  // namespace velmora
