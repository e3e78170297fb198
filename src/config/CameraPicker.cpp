/*
 * Lets the operator move cameras between an available and a selected list. The lists are only a
 * view of m_state: Fill, Move and a click each change the state and then call Show, which rebuilds
 * both lists and the buttons from it. m_showing marks that rebuild, so that signals it causes are
 * not taken for clicks.
 */
#include "config/CameraPicker.h"

#include "framework/TextCodec.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CCameraPicker::CCameraPicker(QWidget* parent)
    : QWidget(parent)
    , m_available(new QListWidget(this))
    , m_selected(new QListWidget(this))
    , m_allRight(new QPushButton(QStringLiteral("==>"), this))
    , m_right(new QPushButton(QStringLiteral("-->"), this))
    , m_left(new QPushButton(QStringLiteral("<--"), this))
    , m_allLeft(new QPushButton(QStringLiteral("<=="), this))
{
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {m_allRight, m_right, m_left, m_allLeft}) {
        // In a dialog, Qt makes push buttons auto-default, and Enter could then move cameras
        // instead of pressing the dialog's own default button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Available Cameras"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Selected Cameras"), this), 0, 2);
    grid->addWidget(m_available, 1, 0);
    grid->addLayout(buttons, 1, 1);
    grid->addWidget(m_selected, 1, 2);
    // Tab goes left to right: the available cameras, the buttons, the
    // selected cameras.
    QWidget* previous = m_available;
    // setTabOrder links one pair at a time, so each widget is chained to the one before. Left
    // alone, the order would follow creation, with both lists ahead of the buttons.
    for (QWidget* next : std::initializer_list<QWidget*>{m_allRight, m_right, m_left, m_allLeft, m_selected}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }

    connect(m_allRight, &QPushButton::clicked, this, [this] { Move(true, true); });
    connect(m_right, &QPushButton::clicked, this, [this] { Move(true, false); });
    connect(m_left, &QPushButton::clicked, this, [this] { Move(false, false); });
    connect(m_allLeft, &QPushButton::clicked, this, [this] { Move(false, true); });
    // Choosing in one list clears the choice in the other.
    for (QListWidget* list : {m_available, m_selected})
        connect(list, &QListWidget::currentRowChanged, this, [this, list](int row) {
            // Clearing a list and setting its row also emit this signal; handled during a rebuild,
            // they would overwrite the choices being shown and call Show again.
            if (m_showing)
                return;
            const bool available = list == m_available;
            (available ? m_state.availableChoice : m_state.selectedChoice) = row;
            // Only a real row clears the other choice. Row 2 in the available list sets the
            // choices to 2 and -1, while row -1 just empties its own.
            if (row >= 0)
                (available ? m_state.selectedChoice : m_state.availableChoice) = -1;
            Show();
        });
}

void CCameraPicker::Fill(const CSystemData* system, int unit, const std::vector<uint32_t>& cameras)
{
    // Kept because Move passes both on with every transfer. The pointer is not owned and must stay
    // valid until the next Fill.
    m_system = system;
    m_unit = unit;
    m_state = MakeCameraPicker(system, unit, cameras);
    Show();
}

void CCameraPicker::Move(bool right, bool all)
{
    if (all)
        MoveAll(m_state, m_system, m_unit, right);
    else
        MoveChosen(m_state, m_system, m_unit, right);
    Show();
}

void CCameraPicker::Show()
{
    m_showing = true;
    const auto fill = [](QListWidget* list, const std::vector<SPickerEntry>& entries, int choice) {
        list->clear();
        for (const SPickerEntry& entry : entries) {
            // Giving the list as parent appends the item and hands over ownership. The next clear
            // deletes it, so no item pointer may be kept across Show.
            auto* item = new QListWidgetItem(FromCore(entry.text), list);
            item->setData(Qt::UserRole, entry.number);
        }
        // Set after the items exist, as a row can only be chosen once it is there; -1 leaves none
        // chosen.
        list->setCurrentRow(choice);
    };
    fill(m_available, m_state.available, m_state.availableChoice);
    fill(m_selected, m_state.selected, m_state.selectedChoice);
    m_showing = false;
    // The single arrows need a chosen row, the double ones only a list that is not empty.
    m_right->setEnabled(m_state.availableChoice >= 0);
    m_allRight->setEnabled(!m_state.available.empty());
    m_left->setEnabled(m_state.selectedChoice >= 0);
    m_allLeft->setEnabled(!m_state.selected.empty());
    // Emitted after Fill and after a mere choice too, so it does not prove that the selected
    // cameras differ. A slot that calls Fill would come straight back here.
    emit Changed();
}
