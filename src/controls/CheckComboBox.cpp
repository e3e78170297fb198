/*
 * Shows a push button drawn as a combo box, with a popup tree of check boxes below it. The checks
 * live in m_data and the tree only mirrors them: a tick reaches OnTreeCheckChanged, which updates
 * the data, writes all checks back to the tree and renews the face. The tree is filled once, at
 * the first opening, so entries have to be added before that or after ResetContent. Hiding the
 * popup leads to OnDropDownClosed, which emits clicked().
 */
#include "controls/CheckComboBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace {

// One drop-down is open at a time in the whole program.
CCheckComboBox* g_openCombo = nullptr;

constexpr int kDropHeight = 220;

} // namespace

CCheckTreeCtrl::CCheckTreeCtrl(CCheckComboBox* combo)
    : QTreeWidget(combo)
    , m_combo(combo)
{
    setWindowFlags(Qt::Popup);
    setHeaderHidden(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setRootIsDecorated(true);
    // Qt sends itemChanged for texts, icons and flags as well as checks, and for changes made by
    // code. m_applying masks those, otherwise ApplyChecks would call back into OnTreeCheckChanged.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_applying)
            return;
        const int index = item->data(0, Qt::UserRole).toInt();
        m_combo->OnTreeCheckChanged(index, item->checkState(0) == Qt::Checked);
    });
}

void CCheckTreeCtrl::Fill(const CCheckTreeData& entries, const QList<QPixmap>& images)
{
    m_applying = true;
    clear();
    m_items.clear();
    // Slot n holds the latest item at level n, which is the parent of a following entry at level n
    // + 1. With levels 0, 1, 2, 1 the fourth entry looks in slot 0 and so becomes a child of the
    // root.
    std::vector<QTreeWidgetItem*> lastAtLevel(22, nullptr);
    for (int i = 0; i < entries.Count(); ++i) {
        const CCheckTreeNode& node = entries.Node(i);
        QTreeWidgetItem* item = nullptr;
        // Keeps the level within the 22 slots; a deeper entry is treated as level 21.
        const int level = std::clamp(node.level, 0, 21);
        if (i == 0) {
            item = new QTreeWidgetItem(this);
            item->setText(0, entries.Caption().isEmpty() ? QStringLiteral("*") : entries.Caption());
            if (!images.isEmpty())
                item->setIcon(0, images.value(0));
        } else {
            QTreeWidgetItem* parent = level > 0 ? lastAtLevel[static_cast<size_t>(level - 1)] : nullptr;
            item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
            item->setText(0, node.text);
            // Image 0 is for the first entry, 1 for groups and 2 for selectable entries. A list
            // that is too short gives a null pixmap, not an error.
            if (!images.isEmpty())
                item->setIcon(0, images.value(node.selectable ? 2 : 1));
        }
        item->setData(0, Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        lastAtLevel[static_cast<size_t>(level)] = item;
        m_items.push_back(item);
    }
    if (!m_items.empty())
        m_items.front()->setExpanded(true);
    m_applying = false;
    // Runs after the flag is cleared because ApplyChecks sets and clears it itself. An item shows
    // its box only once it has a check state.
    ApplyChecks(entries);
}

void CCheckTreeCtrl::ApplyChecks(const CCheckTreeData& entries)
{
    m_applying = true;
    for (size_t i = 0; i < m_items.size() && static_cast<int>(i) < entries.Count(); ++i)
        m_items[i]->setCheckState(0, entries.Node(static_cast<int>(i)).checked ? Qt::Checked : Qt::Unchecked);
    m_applying = false;
    viewport()->update();
}

QTreeWidgetItem* CCheckTreeCtrl::ItemOf(int index) const
{
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(index)] : nullptr;
}

// A popup window also closes by itself, for example on a click outside it, so the closing is
// caught here and not where the button hides it.
void CCheckTreeCtrl::hideEvent(QHideEvent* event)
{
    QTreeWidget::hideEvent(event);
    m_combo->OnDropDownClosed();
}

CCheckComboBox::CCheckComboBox(QWidget* parent)
    : QPushButton(parent)
{
}

CCheckComboBox::~CCheckComboBox()
{
    if (g_openCombo == this)
        g_openCombo = nullptr;
}

bool CCheckComboBox::Create(const QString& caption, const QString& noneChecked, const QString& allChecked, int id)
{
    m_id = id;
    m_data.SetTexts(caption, noneChecked, allChecked);
    setText(caption);
    setFocusPolicy(Qt::StrongFocus);
    return true;
}

void CCheckComboBox::AddString(const QString& text, int id, int level)
{
    m_data.Add(text, id, level);
}

void CCheckComboBox::ResetContent()
{
    // Hiding first lets the clicked() handler still read the old entries.
    if (IsDroppedDown())
        m_tree->hide();
    m_data.Clear();
    delete m_tree;
    m_tree = nullptr;
}

void CCheckComboBox::CheckAll(bool checked)
{
    m_data.CheckAll(checked);
    if (m_tree)
        m_tree->ApplyChecks(m_data);
    UpdateFace();
}

bool CCheckComboBox::IsDroppedDown() const
{
    return m_tree && m_tree->isVisible();
}

void CCheckComboBox::ToggleDropDown()
{
    if (IsDroppedDown()) {
        m_tree->hide();
        return;
    }
    // The other combo has to close first: its OnDropDownClosed clears g_openCombo, which this one
    // sets at the end.
    if (g_openCombo && g_openCombo != this && g_openCombo->IsDroppedDown())
        g_openCombo->m_tree->hide();
    if (!m_tree) {
        m_tree = new CCheckTreeCtrl(this);
        m_tree->Fill(m_data, m_images);
    }
    // The width is taken at the first opening and kept, even if the button is resized later.
    if (m_dropWidth < 0)
        m_dropWidth = width();
    m_tree->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(m_dropWidth, kDropHeight)));
    m_tree->ApplyChecks(m_data);
    setToolTip(QString());
    m_tree->show();
    m_tree->setFocus();
    g_openCombo = this;
}

void CCheckComboBox::OnTreeCheckChanged(int index, bool checked)
{
    m_data.SetCheck(index, checked);
    // A tick can change entries below and groups above, so the whole set is written back, not just
    // this item.
    if (m_tree)
        m_tree->ApplyChecks(m_data);
    UpdateFace();
}

void CCheckComboBox::OnDropDownClosed()
{
    if (g_openCombo == this)
        g_openCombo = nullptr;
    UpdateFace();
    emit clicked();
}

void CCheckComboBox::UpdateFace()
{
    const QString face = m_data.FaceText();
    setText(face);
    // A face of 1001 characters becomes 997 plus the three dots, which is exactly the limit.
    setToolTip(face.size() > kTooltipLimit ? face.left(kTooltipLimit - 3) + "..." : face);
    update();
}

void CCheckComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = false;
    option.currentText = text();
    if (isDown() || IsDroppedDown())
        option.state |= QStyle::State_Sunken;
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void CCheckComboBox::keyPressEvent(QKeyEvent* event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (alt)
            ToggleDropDown();
        // Plain arrows and Space are swallowed, so Space can't make the base button emit clicked()
        // without a drop-down.
        return;
    case Qt::Key_F4:
        ToggleDropDown();
        return;
    case Qt::Key_Space:
        return;
    default:
        QPushButton::keyPressEvent(event);
    }
}

void CCheckComboBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    // The base class isn't called for the left button, so the press doesn't start a normal button
    // click with its own clicked().
    ToggleDropDown();
}

void CCheckComboBox::mouseReleaseEvent(QMouseEvent* event)
{
    // The notification comes when the drop-down closes, not on release.
    event->accept();
}
