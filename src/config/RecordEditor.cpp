/*
 * Runs the modal frame shared by dialogs that edit one record: a grid for the record's own fields,
 * a camera picker and the OK, Cancel and Delete buttons. A derived class puts its fields into the
 * grid and supplies InitDialog and StoreValues. DoModal sets the buttons from m_newRecord, lets
 * InitDialog fill the controls and runs the dialog; OK then stores the values before the dialog
 * closes. The unit and the new-record flag must be set before DoModal, since the buttons and the
 * fill helpers read them.
 */
#include "config/RecordEditor.h"

#include "config/CameraPicker.h"
#include "config/PageControls.h"
#include "framework/MessageBox.h"
#include "site/model/SystemData.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <vector>

CRecordEditor::CRecordEditor(CSystemData* system, const QString& caption, QWidget* parent)
    : QDialog(parent)
    , m_system(system)
    , m_caption(caption)
    , m_fields(new QGridLayout)
    , m_picker(new CCameraPicker(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
    , m_delete(new QPushButton(QStringLiteral("Delete Record"), this))
{
    setWindowTitle(caption);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_fields);
    layout->addWidget(m_picker, 1);
    layout->addLayout(buttons);
    m_ok->setDefault(true);
    // With auto-default on, Enter would press this button while it has the focus; without it Enter
    // goes to the default button, OK.
    m_delete->setAutoDefault(false);

    connect(m_ok, &QPushButton::clicked, this, [this] {
        // Checked once more, because the button's enabled state is as old as the last UpdateOk and
        // a derived check may look at more than the picker.
        if (!CanAccept())
            return;
        StoreValues();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (ShowMessageBox(this, QStringLiteral("Are you sure you wish to delete this record?"),
                           QStringLiteral("Delete Record"), MessageButtons::YesNo, MessageIcon::Question) == IDYES)
            done(kDeleteRecord);
    });
    connect(m_picker, &CCameraPicker::Changed, this, [this] { UpdateOk(); });
}

int CRecordEditor::DoModal()
{
    m_ok->setText(m_newRecord ? QStringLiteral("Add") : QStringLiteral("Save"));
    m_delete->setVisible(!m_newRecord);
    m_delete->setEnabled(!m_newRecord);
    // Called here and not in the constructor, where a virtual call would not reach the derived
    // class.
    InitDialog();
    UpdateOk();
    return exec();
}

void CRecordEditor::showEvent(QShowEvent* event)
{
    // The record's fields stand above the picker and the buttons but are
    // made after them: Tab takes the fields first, then the picker, then
    // the buttons as they stand.
    std::vector<QWidget*> fields, picker;
    // The focus chain is a ring through the window's widgets, so the walk ends when it is back at
    // the dialog.
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (w->focusPolicy() == Qt::NoFocus || w->focusProxy() || w == m_delete || w == m_ok || w == m_cancel)
            continue;
        (m_picker->isAncestorOf(w) ? picker : fields).push_back(w);
    }
    // (Qt moves the second widget behind the first.) The focus opens on the
    // first field.
    picker.insert(picker.end(), {m_delete, m_ok, m_cancel});
    if (!fields.empty()) {
        QWidget* last = fields.back();
        for (QWidget* w : picker) {
            QWidget::setTabOrder(last, w);
            last = w;
        }
        fields.front()->setFocus(Qt::TabFocusReason);
    }
    QDialog::showEvent(event);
}

bool CRecordEditor::CanAccept() const
{
    return m_picker->HasSelected();
}

void CRecordEditor::UpdateOk()
{
    m_ok->setEnabled(CanAccept());
}

void CRecordEditor::FillPicker(const std::vector<uint32_t>& cameras)
{
    m_picker->Fill(m_system, m_unit, cameras);
}

void CRecordEditor::FillCardCombo(QComboBox* combo, int card)
{
    std::vector<std::pair<QString, int>> cards;
    const int count = m_system ? m_system->GetCardCount(m_unit) : 0;
    for (int c = 1; c <= count; ++c)
        cards.emplace_back(QStringLiteral("Card %1").arg(c), c);
    FillChoices(combo, cards, true);
    // Without a match the first card is chosen below, so a card number the unit lacks still leaves
    // a valid choice.
    SelectByData(combo, card, ENoMatch::ClearSelection);
    if (combo->currentIndex() < 0 && combo->count() > 0)
        combo->setCurrentIndex(0);
    combo->setEnabled(count >= 2);
}

// The input table of a card counts entry 0, which holds no input.
void CRecordEditor::FillInputCombo(QComboBox* combo, int card, int input)
{
    std::vector<std::pair<QString, int>> inputs;
    // A count of 9 gives Input 1 to Input 8.
    const int count = m_system ? m_system->GetInputCount(m_unit, card) : 0;
    for (int i = 1; i < count; ++i)
        inputs.emplace_back(QStringLiteral("Input %1").arg(i), i);
    FillChoices(combo, inputs, true);
    SelectByData(combo, input, ENoMatch::ClearSelection);
    if (combo->currentIndex() < 0 && combo->count() > 0)
        combo->setCurrentIndex(0);
}

void CRecordEditor::SetUpTime(QTimeEdit* edit, const char* format, bool hourLimit)
{
    edit->setDisplayFormat(QString::fromLatin1(format));
    edit->setTimeRange(QTime(0, 0, 0), hourLimit ? QTime(0, 59, 59) : QTime(23, 59, 59));
}
