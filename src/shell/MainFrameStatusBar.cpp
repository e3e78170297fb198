// The frame's status bar: the message pane, the connection pane and the lock
// indicators, and the progress bars other parts put into a pane.
#include "shell/MainFrame.h"

#include "controls/KelmProgressCtrl.h"
#include "framework/InterfaceThread.h"
#include "framework/StringTable.h"
#include "framework/WindowMessage.h"
#include "shell/MainFrameMessages.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStatusBar>

#include <algorithm>

namespace {

constexpr int kMessagePane = 0;
constexpr int kConnectionPane = 1;
// Room for the indicator texts of Caps Lock, Num Lock and Scroll Lock. Qt
// reports nothing of the lock keys' state, so these panes stay empty.
constexpr const char* kIndicatorWidths[] = {"CAP", "NUM", "SCRL"};

QLabel* MakePane(QWidget* parent, int index)
{
    auto* pane = new QLabel(parent);
    pane->setObjectName(QStringLiteral("pane%1").arg(index));
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    return pane;
}

} // namespace

void CMainFrame::BuildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(true);
    m_panes[kMessagePane] = MakePane(bar, kMessagePane);
    m_panes[kMessagePane]->setText(LoadQString(IDS_IDLE_MESSAGE));
    bar->addWidget(m_panes[kMessagePane], 1);

    const QFontMetrics metrics(bar->font());
    const auto addFixed = [&](int index, const QString& sizing) {
        m_panes[index] = MakePane(bar, index);
        const QMargins margins = m_panes[index]->contentsMargins();
        m_panes[index]->setFixedWidth(metrics.horizontalAdvance(sizing) + margins.left() + margins.right() + 4);
        bar->addPermanentWidget(m_panes[index]);
    };
    addFixed(kConnectionPane, LoadQString(IDS_CONNECTION_PANE));
    for (int i = 0; i < 3; ++i)
        addFixed(kConnectionPane + 1 + i, QString::fromLatin1(kIndicatorWidths[i]));

    m_messages = new CMessageMap(this);
    m_messages->On(kCreateProgressBarMessage, [this](WPARAM, LPARAM request) {
        return request ? OnCreateProgressBar(*reinterpret_cast<const SProgressRequest*>(request)) : 0;
    });
    m_messages->On(kDestroyProgressBarMessage, [this](WPARAM, LPARAM slot) {
        return OnDestroyProgressBar(reinterpret_cast<CKelmProgressCtrl**>(slot));
    });
}

QString CMainFrame::PaneText(int pane) const
{
    return pane >= 0 && pane < kPaneCount ? m_panes[pane]->text() : QString();
}

QRect CMainFrame::PaneRect(int pane) const
{
    return pane >= 0 && pane < kPaneCount ? m_panes[pane]->geometry() : QRect();
}

void CMainFrame::SetConnectionText(const QString& text)
{
    if (IsInterfaceThread())
        m_panes[kConnectionPane]->setText(text);
    else
        RunOnInterfaceThread(this, [this, text] { m_panes[kConnectionPane]->setText(text); });
}

void CMainFrame::SetStatusText(const QString& text)
{
    CreateProgressBar(nullptr, &text, kMessagePane, 10, -1, 1);
}

void CMainFrame::ShowConnectionProblem(const QString& text)
{
    m_connectionProblem = text;
    SetStatusText(text);
}

// A connect that succeeded: what the last failure said no longer holds.
void CMainFrame::EndConnectionProblem()
{
    if (!m_connectionProblem.isEmpty() && m_panes[kMessagePane]->text() == m_connectionProblem)
        m_panes[kMessagePane]->setText(LoadQString(IDS_IDLE_MESSAGE));
    m_connectionProblem.clear();
}

bool CMainFrame::CreateProgressBar(CKelmProgressCtrl** slot, const QString* text, int pane, int gap, int maxWidth,
                                   int id)
{
    const SProgressRequest request{slot, text, pane, gap, maxWidth, id};
    return SendWindowMessage(this, RegisterWindowMessage(kCreateProgressBarMessage), 0,
                             reinterpret_cast<LPARAM>(&request)) != 0;
}

bool CMainFrame::DestroyProgressBar(CKelmProgressCtrl** slot)
{
    return SendWindowMessage(this, RegisterWindowMessage(kDestroyProgressBarMessage), 0,
                             reinterpret_cast<LPARAM>(slot)) != 0;
}

// A slot that already holds a control gets the new one; the caller destroys
// its control before asking for another.
LRESULT CMainFrame::OnCreateProgressBar(const SProgressRequest& request)
{
    // The status bar has no such pane: nothing is made.
    if (request.pane < 0 || request.pane >= kPaneCount)
        return 0;
    QLabel* pane = m_panes[request.pane];
    QRect area = pane->geometry();
    const QString text = request.text ? *request.text : QString();
    if (request.text)
        area.setLeft(area.left() + pane->contentsRect().left() +
                     QFontMetrics(statusBar()->font()).horizontalAdvance(text) + request.gap);
    if (request.maxWidth != -1)
        area.setWidth(std::min(request.maxWidth, area.width()));
    area.setWidth(std::max(0, area.width()));
    pane->setText(text);
    statusBar()->repaint();

    if (!request.slot)
        return 1;
    auto* control = new CKelmProgressCtrl(statusBar());
    control->setObjectName(QStringLiteral("progress%1").arg(request.id));
    control->setGeometry(area);
    control->show();
    *request.slot = control;
    return 1;
}

LRESULT CMainFrame::OnDestroyProgressBar(CKelmProgressCtrl** slot)
{
    if (slot) {
        delete *slot;
        *slot = nullptr;
    }
    return 1;
}
