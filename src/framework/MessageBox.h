#pragma once

#include <QString>

class QWidget;

// Message boxes as the screens ask for them: text and caption from the string
// table (or literal), the buttons and icon named, the pressed button as the
// answer. All boxes go through one installed presenter, so tests can script
// the answers and see which boxes were shown. Once the program is asked to
// stop (ProgramStop.h) no box is shown: each answers as its escape would
// (Ok, No or Cancel), its text written to the log.

enum class MessageButtons { Ok, YesNo, YesNoCancel, OkCancel };
enum class MessageIcon { None, Warning, Question, Error, Information };

// Answers, with the numbers the program's callers compare against.
enum MessageAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct SMessageBox {
    QWidget* owner = nullptr;
    unsigned textId = 0;    // 0 for a literal text
    unsigned captionId = 0; // 0 for a literal caption or the default
    QString text;
    QString caption; // the application's name when empty
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
};

class IMessageBoxPresenter {
public:
    virtual ~IMessageBoxPresenter() = default;
    virtual int Show(const SMessageBox& box) = 0;
};

// The answer of a box's escape (Ok, No or Cancel): what a box nobody
// answers gives.
int EscapeAnswer(MessageButtons buttons);

// Installs the presenter (not owned); null restores the real boxes. Returns
// the presenter it replaces, for its owner to put back.
IMessageBoxPresenter* InstallMessageBoxPresenter(IMessageBoxPresenter* presenter);
// Whether a box is seen: an installed presenter, or real boxes on a platform
// that shows windows (not the offscreen or minimal one of a run without a
// display, where a box would wait for ever).
bool MessageBoxesAreSeen();

int ShowMessageBox(QWidget* owner, unsigned textId, unsigned captionId, MessageButtons buttons, MessageIcon icon);
int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MessageButtons buttons,
                   MessageIcon icon);
