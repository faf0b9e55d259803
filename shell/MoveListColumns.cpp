// MoveListColumns.cpp - draws the move list's lines in three columns: number, white, black.
#include "MoveListColumns.h"

#include <QApplication>
#include <QPainter>

namespace velmora {

MoveListColumns::Cells MoveListColumns::Split(const QString& line) {
    // White's line: blanks, a number, a dot, then the move. Read by hand: a regular expression
    // here would bring the pattern compiler's memory in at the first move.
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace()) ++i;
    const qsizetype digits = i;
    while (i < line.size() && line[i].isDigit()) ++i;
    if (i > digits && i < line.size() && line[i] == u'.')
        return {line.mid(digits, i + 1 - digits), line.mid(i + 1).trimmed(), {}};
    return {{}, {}, line.trimmed()};
}

void MoveListColumns::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The background and selection as the style draws them, without the text.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);

    const Cells cells = Split(index.data(Qt::DisplayRole).toString());
    const QRect r = option.rect.adjusted(2, 0, -2, 0);
    const int numberWidth = option.fontMetrics.horizontalAdvance(QStringLiteral("00."));
    const int moveWidth = (r.width() - numberWidth - 4) / 2;
    const QRect numberCell(r.left(), r.top(), numberWidth, r.height());
    const QRect whiteCell(numberCell.right() + 5, r.top(), moveWidth, r.height());
    const QRect blackCell(whiteCell.right() + 1, r.top(), moveWidth, r.height());

    painter->save();
    painter->setFont(option.font);
    const bool selected = option.state & QStyle::State_Selected;
    painter->setPen(selected ? QColor(0xff, 0xf8, 0xec) : QColor(0xb8, 0xa8, 0x88));
    painter->drawText(numberCell, Qt::AlignRight | Qt::AlignVCenter, cells.number);
    painter->setPen(selected ? QColor(0xff, 0xff, 0xff) : QColor(0xec, 0xe8, 0xe0));
    painter->drawText(whiteCell, Qt::AlignLeft | Qt::AlignVCenter, cells.white);
    painter->drawText(blackCell, Qt::AlignLeft | Qt::AlignVCenter, cells.black);
    painter->restore();
}

QSize MoveListColumns::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(option.fontMetrics.height() + 2);
    return size;
}

}  // namespace velmora
