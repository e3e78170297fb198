/*
 * Puts a message on the screen while the calling code keeps the interface thread busy. Open builds
 * the box, sets its texts, centres it and has it painted before returning, because the work that
 * follows gives the event loop no chance to do so. The returned unique_ptr owns the box, and
 * destroying it takes the box away, since requests to close it are ignored.
 */
#include "controls/DelayDialog.h"

#include "framework/StringTable.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

CDelayDialog::CDelayDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_message(new QLabel(this))
{
    setWindowTitle(tr("Delay Dialog"));
    setModal(false);
    m_message->setObjectName("message");
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // Plain text keeps a character such as < in a message from being read as markup.
    m_message->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(m_message);
    // The box of the Windows program: 171 x 87 dialog units.
    setMinimumSize(257, 141);
}

void CDelayDialog::SetText(unsigned messageId, unsigned captionId)
{
    QString message = LoadQString(messageId);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_message->setText(message);
    setWindowTitle(LoadQString(captionId));
}

void CDelayDialog::ShowNow()
{
    // The size has to be final before the move, which subtracts half of it from the middle of the
    // free screen area.
    adjustSize();
    if (const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // The work that follows holds the interface thread: let the window appear
    // and paint it now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Paints directly, where update() would only queue a paint event that has to wait for the
    // event loop.
    repaint();
}

std::unique_ptr<CDelayDialog> CDelayDialog::Open(QWidget* parent, unsigned messageId, unsigned captionId)
{
    auto dialog = std::make_unique<CDelayDialog>(parent);
    dialog->SetText(messageId, captionId);
    dialog->ShowNow();
    return dialog;
}

QString CDelayDialog::MessageText() const
{
    return m_message->text();
}

void CDelayDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
}
