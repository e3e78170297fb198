/*
 * Lets the user edit two lengths of time as times of day and keeps them in the settings as
 * seconds. OnInitDialog fills the fields from the stored seconds, an edit marks the page changed,
 * and OnApply writes both values back only when that mark is set.
 */
#include "shell/PreferencesSaveHistory.h"

#include "site/settings/Registry.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QTimeEdit* MakeTimeField(QWidget* parent)
{
    auto* field = new QTimeEdit(parent);
    field->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    field->setTimeRange(QTime(0, 0, 0), QTime(23, 59, 59));
    return field;
}

QTime TimeOfSeconds(int seconds)
{
    // A negative remainder is lifted into 0 to 86399, so the QTime below is always valid: -1 gives
    // 23:59:59, and 90000 wraps to 3600, which is 01:00:00.
    const int inDay = ((seconds % 86400) + 86400) % 86400;
    return QTime(inDay / 3600, inDay % 3600 / 60, inDay % 60);
}

int SecondsOf(const QTime& time)
{
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

} // namespace

CPreferencesSaveHistory::CPreferencesSaveHistory(QWidget* parent)
    : CPropertyPage(QStringLiteral("Save History Images"), parent)
    , m_before(MakeTimeField(this))
    , m_after(MakeTimeField(this))
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Quick Save Times"), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Time before current image:"), m_before);
    form->addRow(QStringLiteral("Time after current image:"), m_after);
    layout->addWidget(group);
    layout->addStretch(1);

    for (QTimeEdit* field : {m_before, m_after})
        connect(field, &QTimeEdit::timeChanged, this, [this] {
            if (m_initialising)
                return;
            m_changed = true;
            SetModified();
        });
}

void CPreferencesSaveHistory::OnInitDialog()
{
    // setTime emits timeChanged when the value differs, and without this flag loading the page
    // would count as an edit.
    m_initialising = true;
    int before = 0, after = 0;
    CRegistry().ReadSaveHistTimes(before, after);
    m_before->setTime(TimeOfSeconds(before));
    m_after->setTime(TimeOfSeconds(after));
    m_initialising = false;
}

bool CPreferencesSaveHistory::OnApply()
{
    if (m_changed) {
        m_changed = false;
        CRegistry().WriteSaveHistTimes(SecondsOf(m_before->time()), SecondsOf(m_after->time()));
    }
    return true;
}
