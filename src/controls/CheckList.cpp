/*
 * Owns the tree of checkable items and offers it by flat index. Ownership runs through the
 * unique_ptr vectors, while m_flat holds plain pointers into them, so changes to the items here
 * end in Rebuild, which renews m_flat and the widest width and tells the inner window. Create
 * loads the bitmaps, measures the rows and then makes the inner window; item widths depend on its
 * font and indent, so it comes before AddItem. Selection messages from the inner window are posted
 * on to the parent.
 */
#include "controls/CheckList.h"

#include "controls/CheckControl.h"
#include "controls/ControlBitmaps.h"
#include "framework/MessageBox.h"
#include "framework/WindowMessage.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int kFrame = 2;

// Lists each item before its children: A with child A1, then B, get indexes 0, 1 and 2.
void Walk(const std::vector<std::unique_ptr<CCheckList::SCheckItem>>& items, std::vector<CCheckList::SCheckItem*>& out)
{
    for (const auto& item : items) {
        out.push_back(item.get());
        Walk(item->children, out);
    }
}

} // namespace

CCheckList::CCheckList(QWidget* parent)
    : QWidget(parent)
{
}

CCheckList::~CCheckList()
{
    // The inner window goes first: it reads the items while it lives.
    delete m_control;
}

bool CCheckList::Create(const QRect& rect, QWidget* parent, int id, unsigned checkedId, unsigned uncheckedId,
                        unsigned middleId, const QColor& background, const QFont* font)
{
    SelChangeMessage();
    const struct {
        QPixmap* bitmap;
        unsigned id;
        const char* failure;
    } bitmaps[] = {
        {&m_checked, checkedId, "Unable to load CHECK bitmap."},
        {&m_unchecked, uncheckedId, "Unable to load UNCHECK bitmap."},
        {&m_middle, middleId, "Unable to load MIDDLE Check bitmap."},
    };
    // A failed load ends Create before the inner window exists, so m_control stays null and the
    // methods that need it return -1 or skip it.
    for (const auto& bitmap : bitmaps) {
        *bitmap.bitmap = LoadControlBitmap(bitmap.id);
        if (bitmap.bitmap->isNull()) {
            ShowMessageBox(parent, QString::fromLatin1(bitmap.failure), QString(), MessageButtons::Ok,
                           MessageIcon::None);
            return false;
        }
    }
    // Indent, box pitch and row height come from the checked bitmap alone, so the other two have
    // to match it.
    if (m_checked.size() != m_unchecked.size() || m_checked.size() != m_middle.size()) {
        ShowMessageBox(parent, QStringLiteral("Images must be the same size!"), QString(), MessageButtons::Ok,
                       MessageIcon::None);
        return false;
    }
    m_id = id;
    m_background = background;
    if (font) {
        m_font = *font;
    } else {
        m_font = QFont(QStringLiteral("Tahoma"));
        m_font.setStyleHint(QFont::SansSerif);
        m_font.setPixelSize(14);
        m_font.setWeight(QFont::Normal);
    }
    setParent(parent);
    setObjectName(QStringLiteral("CLISTBOX"));
    setGeometry(rect);
    // Adds 6 pixels of room around the bitmap: a 13 by 13 one gives an indent and a pitch of 19.
    m_indent = m_checked.width() + 6;
    m_boxPitch = m_checked.height() + 6;
    const QFontMetrics metrics(m_font);
    m_rowHeight = std::max(m_boxPitch, metrics.height() + metrics.descent());

    auto* messages = new CMessageMap(this);
    // Passes the selection on under the list's own message name with wParam unchanged. The parent
    // is looked up at each message, so a later change of parent is followed.
    messages->On(CCheckControl::SelChangeMessage(), [this](WPARAM wParam, LPARAM lParam) {
        PostWindowMessage(parentWidget(), SelChangeMessage(), wParam, lParam);
        return LRESULT(0);
    });
    // Made after the measuring because its constructor already reads the background, the row
    // height and the item count.
    m_control = new CCheckControl(this);
    m_control->setGeometry(this->rect().adjusted(kFrame, kFrame, -kFrame, -kFrame));
    m_control->show();
    show();
    return true;
}

const QPixmap& CCheckList::Bitmap(int state) const
{
    return state == 1 ? m_checked : state == 2 ? m_middle : m_unchecked;
}

void CCheckList::Rebuild()
{
    // After a deletion m_flat still holds pointers to freed items, so it is renewed before
    // ItemsChanged calls GetItem.
    m_flat.clear();
    Walk(m_items, m_flat);
    m_widest = 0;
    for (const SCheckItem* item : m_flat)
        m_widest = std::max(m_widest, item->width);
    if (m_control)
        m_control->ItemsChanged();
}

// Takes the state as given: neither the parent's state nor the selection is recomputed. The
// returned pointer stays owned by the list and is good until the item or one above it is deleted.
CCheckList::SCheckItem* CCheckList::AddItem(const QString& text, SCheckItem* parent, int state, int itemData,
                                            const QColor& textColour, const QColor& selectedTextColour,
                                            const QColor& selectedBackColour)
{
    // IndexOf only compares addresses, so a parent from another list is refused without being
    // read.
    if (state < 0 || state > 2 || (parent && IndexOf(parent) < 0))
        return nullptr;
    auto item = std::make_unique<SCheckItem>();
    item->parent = parent;
    item->state = state;
    item->itemData = itemData;
    item->text = text;
    item->textColour = textColour;
    item->selectedTextColour = selectedTextColour;
    item->selectedBackColour = selectedBackColour;
    item->level = parent ? parent->level + 1 : 1;
    // Needs the text and level set above.
    SetWidths(*item);
    SCheckItem* added = item.get();
    (parent ? parent->children : m_items).push_back(std::move(item));
    Rebuild();
    return added;
}

void CCheckList::SetWidths(SCheckItem& item) const
{
    item.textWidth = QFontMetrics(m_font).horizontalAdvance(item.text);
    // Level 2 with indent 19 and a 50-pixel text gives 38 + 50 + 5 = 93, which is where DrawRow
    // ends that text. The widest of these sets the horizontal scroll range.
    item.width = item.level * m_indent + item.textWidth + 5;
}

// Changes this item alone; unlike a click on its box, it leaves the states below and above as they
// are.
bool CCheckList::SetItem(int index, const QString& text, int state)
{
    SCheckItem* item = GetItem(index);
    if (!item || state < 0 || state > 2)
        return false;
    item->text = text;
    item->state = state;
    SetWidths(*item);
    Rebuild();
    return true;
}

int CCheckList::DeleteItem(int index)
{
    SCheckItem* item = GetItem(index);
    if (!m_control || !item)
        return -1;
    auto& siblings = item->parent ? item->parent->children : m_items;
    // Erasing the unique_ptr frees the item with everything below it, so item can't be used after
    // this line.
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [item](const auto& p) { return p.get() == item; }));
    Rebuild();
    m_control->viewport()->repaint();
    return 0;
}

void CCheckList::ResetContent()
{
    m_items.clear();
    // Has to follow the clear at once, as m_flat would otherwise point to freed items.
    Rebuild();
    if (m_control) {
        m_control->verticalScrollBar()->setValue(0);
        m_control->viewport()->repaint();
    }
}

CCheckList::SCheckItem* CCheckList::GetItem(int index) const
{
    return index >= 0 && index < GetCount() ? m_flat[size_t(index)] : nullptr;
}

int CCheckList::IndexOf(const SCheckItem* item) const
{
    const auto found = std::find(m_flat.begin(), m_flat.end(), item);
    return found == m_flat.end() ? -1 : int(found - m_flat.begin());
}

int CCheckList::GetCheck(int index) const
{
    const SCheckItem* item = GetItem(index);
    return item ? item->state : -1;
}

int CCheckList::GetCurSel() const
{
    return m_control ? m_control->Selected() : -1;
}

// Returns 0 on success and -1 on a bad index or before Create. An index of -1 clears the selection
// and posts nothing.
int CCheckList::SetCurSel(int index)
{
    if (!m_control || index < -1 || index >= GetCount())
        return -1;
    m_control->Select(index);
    if (index >= 0)
        PostWindowMessage(this, CCheckControl::SelChangeMessage(), WPARAM(index), 0);
    return 0;
}

void CCheckList::paintEvent(QPaintEvent*)
{
    // A two-pixel sunken frame.
    QPainter painter(this);
    const int r = width() - 1;
    const int b = height() - 1;
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(0, 0, r, 0);
    painter.drawLine(0, 0, 0, b);
    painter.setPen(Qt::black);
    painter.drawLine(1, 1, r - 1, 1);
    painter.drawLine(1, 1, 1, b - 1);
    // Drawn after the dark lines, so the light ones take the corner pixels they share, such as (0,
    // b).
    painter.setPen(Qt::white);
    painter.drawLine(0, b, r, b);
    painter.drawLine(r, 0, r, b);
    painter.setPen(QColor(192, 192, 192));
    painter.drawLine(1, b - 1, r - 1, b - 1);
    painter.drawLine(r - 1, 1, r - 1, b - 1);
}

void CCheckList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Create sets the geometry before it makes the inner window, so a resize can come while there
    // is none.
    if (m_control)
        m_control->setGeometry(rect().adjusted(kFrame, kFrame, -kFrame, -kFrame));
}
