#pragma once

#include <QString>

#include <vector>

// One entry of a check combo box's tree.
struct CCheckTreeNode {
    QString text;
    int id = -1;   // -1 for an entry that stands for a group
    int level = 0; // 0 for the root
    int checked = 0;
    int selectable = 0; // id is not -1
};

// The entries of a check combo box in display order (each followed by the
// entries below it), with the texts its face is built from.
class CCheckTreeData {
public:
    void SetTexts(const QString& caption, const QString& noneChecked, const QString& allChecked);

    // Appends an entry. The first entry added at a level other than 0 gets a
    // root of the same text before it.
    void Add(const QString& text, int id, int level);
    void Clear();
    void CheckAll(bool checked);
    // Checks or unchecks the entry and everything below it, then recomputes
    // the groups above: a group is checked when all its entries are.
    void SetCheck(int index, bool checked);

    int Count() const { return static_cast<int>(m_nodes.size()); }
    const CCheckTreeNode& Node(int index) const { return m_nodes[static_cast<size_t>(index)]; }
    int HighestLevel() const { return m_highestLevel; }
    const QString& Caption() const { return m_caption; }

    // What is checked, in words.
    QString Summary() const;
    // The caption, " : " and the summary (the summary alone without caption).
    QString FaceText() const;

private:
    std::vector<CCheckTreeNode> m_nodes;
    int m_highestLevel = 0;
    QString m_caption;
    QString m_noneChecked;
    QString m_allChecked;
};
