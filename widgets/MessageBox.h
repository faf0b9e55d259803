// MessageBox.h - the program's message, question and text-input boxes, in the look of its dialogs.
#pragma once

#include "BorderlessDialog.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// A small borderless dialog with a title strip, a plain-text message (never rich text, so a
// text from a peer or a file shows as written) and its buttons. Enter gives the default answer
// (OK / Sim), Escape the other one (Cancelar / Não, or closes an information box). It comes up
// centred on its owner's window.
class MessageBox : public BorderlessDialog {
    Q_OBJECT
public:
    enum class Form { Information, Question, TextInput, Choice };

    MessageBox(Form form, const QString& title, const QString& text, QWidget* parent);
    // A question answered by one of `answers` (the Choice form); Enter gives the highlighted one
    // (the first until Tab moves on), Escape the last.
    MessageBox(const QString& title, const QString& text, const QStringList& answers, QWidget* parent);

    Form BoxForm() const { return m_form; }
    QString Text() const;
    // The text of the input line (TextInput form only).
    QString TextValue() const;
    void SetTextValue(const QString& value);

    // Shows a message with an "OK" button and waits until it is closed.
    static void Information(QWidget* parent, const QString& title, const QString& text);
    // Asks a question with "Sim" and "Não"; true for "Sim".
    static bool Question(QWidget* parent, const QString& title, const QString& text);
    // Asks for a line of text, with "OK" and "Cancelar"; nothing when cancelled.
    static std::optional<QString> GetText(QWidget* parent, const QString& title, const QString& label,
                                          const QString& initial);
    // Asks a question with the given answers; the index of the one chosen, or the last one's
    // when the box was closed with Escape.
    static int Choose(QWidget* parent, const QString& title, const QString& text, const QStringList& answers);
    // The answer clicked (Choice form), -1 while none was.
    int ChosenAnswer() const { return m_chosen; }

    QLabel* messageLabel = nullptr;
    QLineEdit* input = nullptr;
    QPushButton* acceptButton = nullptr;
    QPushButton* rejectButton = nullptr;
    QList<QPushButton*> answerButtons;  // Choice form only

protected:
    void showEvent(QShowEvent* e) override;

private:
    void BuildText(const QString& title, const QString& text, QWidget*& strip);
    Form m_form;
    int m_chosen = -1;
};

}  // namespace velmora
