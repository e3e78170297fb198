#include "viewer/AutoTestStatusWnd.h"

#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "viewcore/rules/AutoTestRules.h"
#include "viewcore/workers/MainViewMessages.h"

#include <QFont>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <QVBoxLayout>

namespace {
constexpr WPARAM kStopAutoTest = 1;
// Where a line's message starts, past "dd/mm/yyyy hh:mm:ss ERROR ".
constexpr int kMessageColumn = 26;
} // namespace

CAutoTestStatusWnd::CAutoTestStatusWnd(std::string folder, QObject* mainView, QWidget* parent)
    : QDialog(parent)
    , m_folder(std::move(folder))
    , m_mainView(mainView)
    , m_log(new QTextEdit(this))
    , m_stop(new QPushButton(QStringLiteral("Stop Auto Test"), this))
{
    setWindowTitle(QStringLiteral("Auto Test Status"));
    setModal(false);
    m_log->setReadOnly(true);
    // Long lines (a unit's failure, the drive list) wrap at the window's
    // width, which the operator may change.
    m_log->setLineWrapMode(QTextEdit::WidgetWidth);
    m_log->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(20);
    m_log->setFont(font);
    m_stop->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_log);
    layout->addWidget(m_stop, 0, Qt::AlignHCenter);
    setSizeGripEnabled(true);
    setMinimumSize(320, 200);
    resize(680, 470);
    connect(m_stop, &QPushButton::clicked, this, [this] { OnOK(); });
    // Created anew: a second test in the same folder starts an empty log.
    m_file.open(m_folder + "/AutoTestStatus.txt", std::ios::out | std::ios::trunc);
}

CAutoTestStatusWnd::~CAutoTestStatusWnd()
{
    if (CAutoTestStatus::Open() == this)
        CAutoTestStatus::Install(nullptr);
}

bool CAutoTestStatusWnd::LogFileOpen() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_file.is_open();
}

void CAutoTestStatusWnd::AddLine(bool timeStamp, bool error, const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const std::string line = FormatAutoTestLine(timeStamp, error, text, CDateTime::GetCurrentTime());
        if (m_file.is_open())
            m_file << line << '\n' << std::flush;
        m_pending.push_back(line);
    }
    if (QThread::currentThread() == thread())
        TakePendingLines();
    else
        QMetaObject::invokeMethod(
            this, [this] { TakePendingLines(); }, Qt::QueuedConnection);
}

void CAutoTestStatusWnd::TakePendingLines()
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        lines.swap(m_pending);
    }
    if (lines.empty())
        return;
    QScrollBar* bar = m_log->verticalScrollBar();
    const int place = bar->value();
    const bool followEnd = place >= bar->maximum();
    // A wrapped line goes on under its message, clear of the time and error
    // columns.
    const qreal columns = m_log->fontMetrics().horizontalAdvance(QString(kMessageColumn, QLatin1Char(' ')));
    QTextBlockFormat hanging;
    hanging.setLeftMargin(columns);
    hanging.setTextIndent(-columns);
    QTextCursor end(m_log->document());
    end.movePosition(QTextCursor::End);
    for (const std::string& line : lines) {
        if (!m_log->document()->isEmpty())
            end.insertBlock();
        end.setBlockFormat(hanging);
        end.insertText(FromCore(line));
    }
    bar->setValue(followEnd ? bar->maximum() : place);
}

void CAutoTestStatusWnd::SetFinished()
{
    m_finished = true;
    m_stop->setText(QStringLiteral("OK"));
    m_stop->setEnabled(true);
    if (isHidden())
        show();
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_file.is_open())
        m_file.close();
}

void CAutoTestStatusWnd::OnOK()
{
    if (!m_mainView)
        return;
    m_stop->setEnabled(false);
    PostWindowMessage(m_mainView, AutoTestMessage(), kStopAutoTest, 0);
}

void CAutoTestStatusWnd::reject()
{
    // Hidden for good, the window would keep the menu from starting another
    // test: once the test has ended, closing it is pressing OK.
    if (m_finished && m_mainView)
        OnOK();
    else
        hide();
}
