/*
 * Keeps the tree as one flat list in which the levels alone give the structure: the entries below
 * one are those right after it with a higher level, up to the first that has none. SetCheck relies
 * on this order to pass a check down and then recompute the groups, and the text methods turn the
 * result into words.
 */
#include "controls/CheckTreeData.h"

void CCheckTreeData::SetTexts(const QString& caption, const QString& noneChecked, const QString& allChecked)
{
    m_caption = caption;
    m_noneChecked = noneChecked;
    m_allChecked = allChecked;
}

void CCheckTreeData::Add(const QString& text, int id, int level)
{
    // A first entry at level 1 is stored twice: as a root with id -1 that can't be selected, then
    // as itself.
    if (m_nodes.empty() && level != 0)
        m_nodes.push_back(CCheckTreeNode{text, -1, 0, 0, 0});
    m_nodes.push_back(CCheckTreeNode{text, id, level, 0, id != -1 ? 1 : 0});
    if (level > m_highestLevel)
        m_highestLevel = level;
}

void CCheckTreeData::Clear()
{
    m_nodes.clear();
    m_highestLevel = 0;
}

void CCheckTreeData::CheckAll(bool checked)
{
    for (CCheckTreeNode& node : m_nodes)
        node.checked = checked ? 1 : 0;
}

void CCheckTreeData::SetCheck(int index, bool checked)
{
    if (index < 0 || index >= Count())
        return;
    const int value = checked ? 1 : 0;
    const size_t start = static_cast<size_t>(index);
    m_nodes[start].checked = value;
    // With levels 0, 1, 2, 2, 1, index 1 also sets 2 and 3 and stops at 4.
    for (size_t i = start + 1; i < m_nodes.size() && m_nodes[i].level > m_nodes[start].level; ++i)
        m_nodes[i].checked = value;

    // Groups only: an entry without entries below it keeps its own check.
    for (int level = m_highestLevel; level >= 1; --level) {
        // Deepest level first, so a group reads the checks of its subgroups after they were
        // recomputed.
        for (size_t parent = 0; parent < m_nodes.size(); ++parent) {
            if (m_nodes[parent].level != level - 1)
                continue;
            bool hasChild = false;
            bool allChecked = true;
            // Ends at the first entry outside the group; deeper entries are passed over because
            // their own parent already speaks for them.
            for (size_t i = parent + 1; i < m_nodes.size() && m_nodes[i].level >= level; ++i) {
                if (m_nodes[i].level != level)
                    continue;
                hasChild = true;
                allChecked = allChecked && m_nodes[i].checked != 0;
            }
            if (hasChild)
                m_nodes[parent].checked = allChecked ? 1 : 0;
        }
    }
}

QString CCheckTreeData::Summary() const
{
    if (m_nodes.empty())
        return QString();
    // A root with a single entry shows that entry's name, not the text for all checked.
    if (m_nodes.size() == 2 && m_nodes[0].checked)
        return m_nodes[1].text;
    if (m_nodes[0].checked && !m_allChecked.isEmpty())
        return m_allChecked;
    QString summary;
    int contributed = 0;
    for (const CCheckTreeNode& node : m_nodes) {
        // Groups are left out. One checked entry gives "A", two give "(A, B)".
        if (node.checked && node.selectable) {
            summary += node.text + ", ";
            ++contributed;
        }
    }
    if (summary.size() > 2)
        summary.chop(2);
    if (contributed > 1)
        summary = "(" + summary + ")";
    if (summary.isEmpty())
        summary = m_noneChecked;
    return summary;
}

QString CCheckTreeData::FaceText() const
{
    const QString summary = Summary();
    if (summary.isEmpty())
        return m_caption;
    if (m_caption.isEmpty())
        return summary;
    return m_caption + " : " + summary;
}
