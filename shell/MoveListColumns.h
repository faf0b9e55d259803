// MoveListColumns.h - draws the move list's lines in three columns: number, white, black.
#pragma once

#include <QFont>
#include <QRect>
#include <QStyledItemDelegate>

namespace velmora {

// The list keeps one line per half-move ("12. E2-E4" for white, the move after blanks for
// black) and the lines that close a game ("Xeque Mate!", "Tempo: ..."). This delegate puts the
// number right-aligned in the first column, white's moves in the second and black's in the
// third, so the moves line up whatever the font; a closing line runs across the whole row.
//
// The list is narrow, and each row holds one move only: white's move may run on under black's
// column, and black's column starts just far enough left for the widest move a game can write
// ("exd8=Q#", "Qh4xe1#") to end before the scroll bar. The scroll bar's room is kept
// free even while it is hidden, so the columns do not move when it appears.
class MoveListColumns : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    struct Cells {
        QString number, white, black;
        QString note;  // a line that is not a move
    };
    // Splits one line of the list into its cells.
    static Cells Split(const QString& line);

    // Where the cells of one line are drawn in a row whose usable part is `row`, and in which
    // font (smaller than the list's only for a line too long for the row).
    struct Placement {
        QRect number, white, black, note;
        QFont font;
    };
    static Placement Place(const Cells& cells, const QRect& row, const QFont& font);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace velmora
