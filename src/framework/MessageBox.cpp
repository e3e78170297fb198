/*
 * Asks the user a question or shows a notice and gives the pressed button back as an answer
 * number. Both forms of ShowMessageBox fill an SMessageBox and hand it to Present, which answers
 * by itself once the program is to stop and otherwise calls the presenter that g_presenter points
 * to. That pointer is shared by every box, and InstallMessageBoxPresenter swaps it.
 */
#include "framework/MessageBox.h"

#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "platform/AppLog.h"
#include "platform/ProgramStop.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace {

// The presenter in force until another is installed: it translates the box into a modal
// QMessageBox and the pressed button back into an answer.
class CQtMessageBoxes : public IMessageBoxPresenter {
public:
    int Show(const SMessageBox& box) override
    {
        QMessageBox dialog(box.owner);
        dialog.setWindowTitle(box.caption);
        dialog.setText(box.text);
        switch (box.icon) {
        case MessageIcon::None:
            dialog.setIcon(QMessageBox::NoIcon);
            break;
        case MessageIcon::Warning:
            dialog.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::Question:
            dialog.setIcon(QMessageBox::Question);
            break;
        case MessageIcon::Error:
            dialog.setIcon(QMessageBox::Critical);
            break;
        case MessageIcon::Information:
            dialog.setIcon(QMessageBox::Information);
            break;
        }
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton escape = QMessageBox::Ok;
        switch (box.buttons) {
        case MessageButtons::Ok:
            buttons = QMessageBox::Ok;
            break;
        case MessageButtons::OkCancel:
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        case MessageButtons::YesNo:
            buttons = QMessageBox::Yes | QMessageBox::No;
            escape = QMessageBox::No;
            break;
        case MessageButtons::YesNoCancel:
            buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            escape = QMessageBox::Cancel;
            break;
        }
        // The buttons go in before the escape button is named, because QMessageBox looks that one
        // up among the buttons it already has.
        dialog.setStandardButtons(buttons);
        dialog.setEscapeButton(escape);
        switch (dialog.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        // Ok arrives here and gives IDOK. A box of Yes and No has no Ok, so anything unexpected
        // counts as No there.
        default:
            return box.buttons == MessageButtons::YesNo ? IDNO : IDOK;
        }
    }
};

CQtMessageBoxes g_qtBoxes;
// Not null at any time, so Present calls through it without a check: installing null puts the Qt
// boxes back instead.
IMessageBoxPresenter* g_presenter = &g_qtBoxes;

// Takes its own copy of the box, as it may fill in the caption.
int Present(SMessageBox box)
{
    // Once the program is to stop nobody answers a box, and the exit must
    // not wait for one: it is refused, its text kept in the log.
    if (ProgramStopRequested()) {
        WriteAppLog("Not shown, as KelmView is stopping", ToCore(box.text));
        return EscapeAnswer(box.buttons);
    }
    if (box.caption.isEmpty())
        box.caption = LoadQString(IDS_APP_NAME);
    return g_presenter->Show(box);
}

} // namespace

int EscapeAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return IDOK;
    case MessageButtons::YesNo:
        return IDNO;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        break;
    }
    // Reached by both sets that hold a Cancel button.
    return IDCANCEL;
}

IMessageBoxPresenter* InstallMessageBoxPresenter(IMessageBoxPresenter* presenter)
{
    // The first call returns the Qt boxes themselves, so handing the returned pointer back
    // restores them like any other presenter.
    return std::exchange(g_presenter, presenter ? presenter : &g_qtBoxes);
}

bool MessageBoxesAreSeen()
{
    const QString platform = QGuiApplication::platformName();
    return g_presenter != &g_qtBoxes || (platform != "offscreen" && platform != "minimal");
}

int ShowMessageBox(QWidget* owner, unsigned textId, unsigned captionId, MessageButtons buttons, MessageIcon icon)
{
    SMessageBox box;
    box.owner = owner;
    box.textId = textId;
    box.captionId = captionId;
    box.text = LoadQString(textId);
    // With no caption id, or one without a text, the caption stays empty and Present puts the
    // application's name there.
    if (captionId != 0)
        box.caption = LoadQString(captionId);
    box.buttons = buttons;
    box.icon = icon;
    return Present(box);
}

int ShowMessageBox(QWidget* owner, const QString& text, const QString& caption, MessageButtons buttons,
                   MessageIcon icon)
{
    // Both ids stay 0, which tells a presenter that the texts are literal.
    SMessageBox box;
    box.owner = owner;
    box.text = text;
    box.caption = caption;
    box.buttons = buttons;
    box.icon = icon;
    return Present(box);
}
