/*
 * Shows the operator that a fetch or search is under way, through two small holder classes that
 * CViewerRecordScreens hands out as interfaces. Each holder contains its dialog as a member, so
 * the window lasts as long as the holder. Counts flow from the searching code through
 * CSearchProgressBox into CSearchProgress, while cancelling goes the other way as a flag that the
 * searching code has to poll.
 */
#include "viewer/SearchProgress.h"

#include "framework/TextCodec.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* NumberField(QWidget* parent)
{
    auto* field = new QLineEdit(QStringLiteral("0"), parent);
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignRight);
    return field;
}

// The please-wait box of a day's fetch: its text, shown and painted at once,
// closed when it goes.
class CPleaseWaitBox : public IPleaseWait {
public:
    CPleaseWaitBox(QWidget* parent, const std::string& text, const std::string& caption)
        : m_dialog(parent)
    {
        m_dialog.setWindowTitle(FromCore(caption));
        auto* layout = new QVBoxLayout(&m_dialog);
        // Windows line ends are reduced to plain newlines before the label shows the text.
        layout->addWidget(new QLabel(FromCore(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), &m_dialog));
        m_dialog.show();
        // Handles the pending show and paint events now, as the code that follows may not return
        // to the event loop for a while.
        QApplication::processEvents();
    }

private:
    QDialog m_dialog;
};

// The progress window while it lives.
class CSearchProgressBox : public ISearchProgress {
public:
    explicit CSearchProgressBox(QWidget* parent)
        : m_dialog(parent)
    {
        m_dialog.show();
        QApplication::processEvents();
    }
    void SetTotal(int total) override { m_dialog.SetTotal(total); }
    void SetProgress(int searched, int found) override { m_dialog.SetProgress(searched, found); }
    bool IsCancelled() const override { return m_dialog.IsCancelled(); }

private:
    CSearchProgress m_dialog;
};

} // namespace

CSearchProgress::CSearchProgress(QWidget* parent)
    : QDialog(parent)
    , m_total(NumberField(this))
    , m_searched(NumberField(this))
    , m_found(NumberField(this))
    , m_bar(new QProgressBar(this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Search Progress"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* numbers = new QFormLayout;
    numbers->setLabelAlignment(Qt::AlignRight);
    numbers->addRow(QStringLiteral("Total Transactions:"), m_total);
    numbers->addRow(QStringLiteral("Transactions Searched:"), m_searched);
    numbers->addRow(QStringLiteral("Transactions Found:"), m_found);
    layout->addLayout(numbers);
    // An empty range makes Qt show a busy indicator, which stands until SetTotal supplies a real
    // total.
    m_bar->setRange(0, 0);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignHCenter);
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void CSearchProgress::SetTotal(int total)
{
    Total = total;
    // A total of 250 gives the range 0 to 250; zero or a negative total keeps the busy indicator.
    m_bar->setRange(0, total > 0 ? total : 0);
    Refresh();
}

// Takes running counts, not increments. The repaint draws the bar at once instead of waiting for
// the event loop.
void CSearchProgress::SetProgress(int searched, int found)
{
    Searched = searched;
    Found = found;
    m_bar->setValue(searched);
    m_bar->repaint();
    Refresh();
}

void CSearchProgress::Refresh()
{
    m_total->setText(QString::number(Total));
    m_searched->setText(QString::number(Searched));
    m_found->setText(QString::number(Found));
}

QString CSearchProgress::TotalText() const
{
    return m_total->text();
}

QString CSearchProgress::SearchedText() const
{
    return m_searched->text();
}

QString CSearchProgress::FoundText() const
{
    return m_found->text();
}

// Does not call the base class: the window is only hidden and the object stays valid, so the
// searching code can still report progress and read the flag. Nothing here resets the flag, so one
// window serves one search.
void CSearchProgress::reject()
{
    Cancelled = true;
    m_cancel->setEnabled(false);
    hide();
}

// The caller owns the returned box and closes the window by releasing it, so the pointer has to be
// kept for as long as the box should show.
std::unique_ptr<IPleaseWait> CViewerRecordScreens::ShowPleaseWait(QWidget* parent, const std::string& text,
                                                                  const std::string& caption)
{
    return std::make_unique<CPleaseWaitBox>(parent, text, caption);
}

std::unique_ptr<ISearchProgress> CViewerRecordScreens::ShowSearchProgress(QWidget* parent)
{
    return std::make_unique<CSearchProgressBox>(parent);
}
