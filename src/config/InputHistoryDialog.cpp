/*
 * Lists the logged changes of one input and fetches further ones from where the last fetch ended.
 * A choice of unit refills the cards, a card refills the inputs, and a new input empties the list
 * and calls OnUpdate. The point reached is kept in m_since and m_sinceMs: OnInputChange sets it
 * back to the start, and OnUpdate moves it on with the records it adds. Requests go through the
 * unit's CCommandProcessor, and the note line reports an empty or failed answer.
 */
#include "config/InputHistoryDialog.h"

#include "config/PageControls.h"
#include "framework/TextCodec.h"
#include "protocol/CommandProcessor.h"
#include "shell/FrameServices.h"
#include "site/sitelist/SiteListData.h"
#include "site/model/SystemData.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>

#include <cstdio>
#include <vector>

namespace {

// For display only: the locale's short format can drop the finer parts, so the exact time to
// continue from is kept apart in m_since and m_sinceMs.
QString ChangeTime(const CDateTime& time, int milliseconds)
{
    const QDateTime shown(QDate(time.GetYear(), time.GetMonth(), time.GetDay()),
                          QTime(time.GetHour(), time.GetMinute(), time.GetSecond(), milliseconds));
    return QLocale().toString(shown, QLocale::ShortFormat);
}

} // namespace

CInputHistoryDialog::CInputHistoryDialog(IFrameServices& frame, QWidget* parent)
    : QDialog(parent)
    , m_siteList(frame.SiteList())
    , m_system(frame.SystemData())
    , m_siteIndex(frame.SiteList().GetCurrentSite())
    , m_unitList(new QComboBox(this))
    , m_cardList(new QComboBox(this))
    , m_inputList(new QComboBox(this))
    , m_update(new QPushButton(QStringLiteral("Update"), this))
    , m_changes(new QListWidget(this))
    , m_note(new QLabel(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
{
    setObjectName("inputHistory");
    setWindowTitle(QStringLiteral("Input History"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Unit:"), this), 0, 0);
    grid->addWidget(m_unitList, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Card:"), this), 1, 0);
    grid->addWidget(m_cardList, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Input:"), this), 2, 0);
    grid->addWidget(m_inputList, 2, 1);
    grid->addWidget(m_update, 2, 2);
    grid->addWidget(m_changes, 3, 0, 1, 3);
    grid->addWidget(m_note, 4, 0, 1, 3);
    grid->addWidget(m_ok, 5, 2);
    m_note->setWordWrap(true);
    m_note->hide();
    m_changes->setMinimumSize(360, 200);
    // Return closes; Update answers its own button or Space.
    m_ok->setDefault(true);
    connect(m_unitList, &QComboBox::activated, this, [this] { OnUnitChange(); });
    connect(m_cardList, &QComboBox::activated, this, [this] { OnCardChange(); });
    connect(m_inputList, &QComboBox::activated, this, [this] { OnInputChange(); });
    connect(m_update, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::hide);
    // Runs last, because it fills the lists and can go as far as asking the unit for a history,
    // which needs the widgets above.
    OnInitDialog();
}

void CInputHistoryDialog::OnInitDialog()
{
    m_inputChoices.clear();
    FillUnitList(m_unitList, m_siteList, m_siteIndex);
    OnUnitChange();
}

void CInputHistoryDialog::OnUnitChange()
{
    const int unit = SelectedData(m_unitList, -1);
    if (unit < 0)
        return;
    m_unitIndex = unit;
    const int cards = m_system ? m_system->GetCardCount(unit) : 0;
    FillNumbers(m_cardList, cards);
    // A unit chosen again starts at its first card.
    if (m_cardList->count() > 0)
        m_cardList->setCurrentIndex(0);
    m_cardList->setEnabled(cards > 1);
    OnCardChange();
}

// Offers the enabled inputs of the card sorted by name. The input's number goes along as item
// data, so neither sorting nor left-out inputs break the link to it.
void CInputHistoryDialog::OnCardChange()
{
    m_cardNumber = SelectedData(m_cardList, 1);
    std::vector<std::pair<QString, int>> entries;
    const int inputs = m_system ? m_system->GetInputCount(m_unitIndex, m_cardNumber) : 0;
    for (int input = 1; input <= inputs; ++input) {
        if (!m_system->IsInputEnabled(m_unitIndex, m_cardNumber, input))
            continue;
        std::string name;
        if (!m_system->GetInputName(m_unitIndex, m_cardNumber, input, name) || name.empty())
            name = "Input " + std::to_string(input);
        entries.emplace_back(FromCore(name), input);
    }
    FillChoices(m_inputList, std::move(entries), true);
    // operator[] adds a 0 for a pair not seen before, which selects the first input. The position
    // counts in the sorted list.
    const int position = m_inputChoices[{m_unitIndex, m_cardNumber}];
    if (position < m_inputList->count())
        m_inputList->setCurrentIndex(position);
    m_inputList->setEnabled(m_inputList->count() > 1);
    OnInputChange();
}

void CInputHistoryDialog::ShowNote(const QString& text)
{
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}

void CInputHistoryDialog::OnInputChange()
{
    m_changes->clear();
    ShowNote(QString());
    const int input = SelectedData(m_inputList, -1);
    if (input < 0 || input == m_inputNumber)
        return;
    m_inputNumber = input;
    // The start point must be reset before OnUpdate, which asks for changes after it; otherwise
    // the new input would be read from where the former one ended.
    m_since = CDateTime(2000, 1, 1, 0, 0, 0);
    m_sinceMs = 0;
    m_inputChoices[{m_unitIndex, m_cardNumber}] = m_inputList->currentIndex();
    OnUpdate();
}

// Appends the changes after m_since. A failed request leaves before m_since is touched, so the
// next try asks for the same stretch again.
void CInputHistoryDialog::OnUpdate()
{
    CCommandProcessor* unit = m_system ? m_system->GetCommandProcessor(m_unitIndex) : nullptr;
    std::vector<SInputHistory> records;
    if (m_inputNumber < 0)
        return;
    if (!unit || !unit->GetInputHistory(m_cardNumber, m_inputNumber, m_since, m_sinceMs, records)) {
        ShowNote(QStringLiteral("The unit did not send the input's history."));
        return;
    }
    // An empty list says nothing by itself: the unit may have logged no change.
    if (records.empty())
        ShowNote(m_changes->count() == 0 ? QStringLiteral("The unit has no change of this input logged.")
                                         : QStringLiteral("No change of this input since the last one shown."));
    else
        ShowNote(QString());
    for (const SInputHistory& change : records) {
        std::string name;
        if (!m_system->GetInputName(m_unitIndex, change.card, change.input, name) || name.empty()) {
            // Card 2, input 5 gives "Input 2-5". Two ints of up to 11 characters, six for the word
            // and blank, the dash and the end mark make 30, so 32 are enough.
            char text[32];
            std::snprintf(text, sizeof text, "Input %d-%d", change.card, change.input);
            name = text;
        }
        m_changes->addItem(ChangeTime(change.time, change.milliseconds) + ' ' +
                           (change.state ? QStringLiteral("Active") : QStringLiteral("Inactive")) +
                           QStringLiteral("  (") + FromCore(name) + QStringLiteral(" )"));
        // The last record decides where the next request starts, so the records have to come
        // oldest first: after 10:00:00.250 and 10:05:00.100 it starts at 10:05:00 with 100 ms.
        m_since = change.time;
        m_sinceMs = change.milliseconds;
    }
}
