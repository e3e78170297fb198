/*
 * Checks a drop-down button whose list is a tree of check boxes, first the data alone and then the
 * widget. The data keeps its nodes in one flat list with a level for each, and a change of one
 * check runs down to the entries below and up to the groups above. The face text is built from the
 * checked entries. In the widget, a check set in the open tree goes into that data and from there
 * to the face and to the other tree items. The widget tests need a shown window, because they open
 * the tree and send mouse and key events.
 */
#include "controls/CheckComboBox.h"
#include "controls/CheckTreeData.h"

#include <QTest>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The group is node 0, so Mic i is node i with the id 100 + i. Indexes and ids are different
// things: SetCheck takes the index.
CCheckTreeData Channels(int count)
{
    CCheckTreeData data;
    data.SetTexts("Audio", "(None)", QString());
    data.Add("Audio Channels", -1, 0);
    for (int i = 1; i <= count; ++i)
        data.Add(QStringLiteral("Mic %1").arg(i), 100 + i, 1);
    data.CheckAll(true);
    return data;
}

} // namespace

TEST(CheckTreeData, FaceTextFollowsWhatIsChecked)
{
    EXPECT_EQ(Channels(1).FaceText(), "Audio : Mic 1");

    CCheckTreeData three = Channels(3);
    three.SetCheck(2, false);
    EXPECT_EQ(three.FaceText(), "Audio : (Mic 1, Mic 3)");
    // Clearing the root clears the two entries that were still checked, so the face falls back to
    // the text for none.
    three.SetCheck(0, false);
    EXPECT_EQ(three.FaceText(), "Audio : (None)");

    CCheckTreeData all = Channels(3);
    // With a text for the complete choice set, that text replaces the list of names.
    all.SetTexts("Audio", "(None)", "All");
    EXPECT_EQ(all.FaceText(), "Audio : All");

    CCheckTreeData empty;
    empty.SetTexts("Audio", "(None)", QString());
    EXPECT_EQ(empty.FaceText(), "Audio");
}

TEST(CheckTreeData, FirstEntryBelowRootAddsRoot)
{
    CCheckTreeData data;
    // An entry of level 1 needs a parent. The tree makes one from the same text, with id -1 and
    // not selectable, so the entry itself becomes node 1.
    data.Add("Mic", 101, 1);
    ASSERT_EQ(data.Count(), 2);
    EXPECT_EQ(data.Node(0).text, "Mic");
    EXPECT_EQ(data.Node(0).id, -1);
    EXPECT_EQ(data.Node(0).selectable, 0);
    EXPECT_EQ(data.Node(1).selectable, 1);
    EXPECT_EQ(data.HighestLevel(), 1);
}

TEST(CheckTreeData, ChecksGoDownAndGroupsFollowTheirEntries)
{
    CCheckTreeData data;
    data.Add("All", -1, 0);
    data.Add("Unit 1", -1, 1);
    data.Add("A", 101, 2);
    data.Add("B", 102, 2);
    data.Add("Unit 2", -1, 1);
    data.Add("C", 201, 2);
    data.CheckAll(true);

    // A group is checked while all entries below it are. Clearing B therefore clears Unit 1 and
    // the root, and setting it again restores both; Unit 2 has no part in it.
    data.SetCheck(3, false); // B
    EXPECT_EQ(data.Node(1).checked, 0) << "its group";
    EXPECT_EQ(data.Node(0).checked, 0) << "the root";
    EXPECT_EQ(data.Node(4).checked, 1) << "the other group";
    data.SetCheck(3, true);
    EXPECT_EQ(data.Node(1).checked, 1);
    EXPECT_EQ(data.Node(0).checked, 1);

    data.SetCheck(4, false); // Unit 2 and below
    EXPECT_EQ(data.Node(5).checked, 0);
    EXPECT_EQ(data.Node(0).checked, 0);
    EXPECT_EQ(data.Node(2).checked, 1);
}

class CheckComboBoxWidget : public testing::Test {
protected:
    void SetUp() override
    {
        combo.Create("Audio", "(None)", QString(), 33209);
        combo.resize(250, 24);
        combo.AddString("Audio Channels", -1, 0);
        combo.AddString("Mic 1", 101, 1);
        combo.AddString("Mic 2", 102, 1);
        combo.AddString("Mic 3", 201, 1);
        combo.CheckAll(true);
        combo.show();
        // Position and size of the drop-down are compared with the button on the screen, so the
        // window must really be there before a test starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    }

    CCheckComboBox combo;
};

TEST_F(CheckComboBoxWidget, ClickOpensTreeWhoseChecksChangeTheFace)
{
    EXPECT_EQ(combo.text(), "Audio : (Mic 1, Mic 2, Mic 3)");
    QSignalSpy clicked(&combo, &QPushButton::clicked);
    QTest::mouseClick(&combo, Qt::LeftButton);
    ASSERT_TRUE(combo.IsDroppedDown());
    CCheckTreeCtrl* tree = combo.Tree();
    EXPECT_EQ(tree->height(), 220);
    EXPECT_EQ(tree->width(), 250);
    // The tree is a window of its own, so the lower edge of the button has to be turned into
    // screen coordinates before the two can be compared.
    EXPECT_EQ(tree->geometry().top(), combo.mapToGlobal(QPoint(0, combo.height())).y());

    // Changes the item as a click on its box would. The new state must reach the data, the root's
    // item and the face text while the tree stays open.
    tree->ItemOf(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(combo.GetCheck(2), 0);
    EXPECT_EQ(combo.GetCheck(0), 0) << "the root follows";
    EXPECT_EQ(tree->ItemOf(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(combo.text(), "Audio : (Mic 1, Mic 3)");
    tree->ItemOf(2)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(combo.GetCheck(0), 1);

    // The mouse click opened the tree without sending clicked. The signal comes once, on closing,
    // so a receiver reads the finished choice and not each step.
    EXPECT_EQ(clicked.count(), 0);
    QTest::keyClick(&combo, Qt::Key_F4);
    EXPECT_FALSE(combo.IsDroppedDown());
    EXPECT_EQ(clicked.count(), 1) << "the notification comes when the choice is made";
    EXPECT_EQ(combo.GetItemId(3), 201);
    EXPECT_EQ(combo.GetCount(), 4);
}

TEST_F(CheckComboBoxWidget, KeysOpenWithAltOrF4Only)
{
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_FALSE(combo.IsDroppedDown());
    // Space would press an ordinary push button; here it must not open the tree.
    QTest::keyClick(&combo, Qt::Key_Space);
    EXPECT_FALSE(combo.IsDroppedDown());
    QTest::keyClick(&combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(combo.IsDroppedDown());
    combo.ToggleDropDown();
    EXPECT_FALSE(combo.IsDroppedDown());
}

TEST_F(CheckComboBoxWidget, OnlyOneDropDownOpenAtATime)
{
    CCheckComboBox other;
    other.Create("Other", "(None)", QString(), 1);
    other.AddString("X", 1, 1);
    other.show();
    combo.ToggleDropDown();
    // Opening the second tree closes the first, without a call to the first box.
    other.ToggleDropDown();
    EXPECT_TRUE(other.IsDroppedDown());
    EXPECT_FALSE(combo.IsDroppedDown());
    // Closes the open tree before the local box is destroyed at the end of the test.
    other.ToggleDropDown();
}

TEST_F(CheckComboBoxWidget, LongFaceTextIsCutInTheTooltip)
{
    combo.ResetContent();
    combo.AddString("Root", -1, 0);
    for (int i = 0; i < 200; ++i)
        combo.AddString(QStringLiteral("Channel %1").arg(i), 100 + i, 1);
    combo.CheckAll(true);
    // Makes sure the face text is longer than the limit, or the checks below would prove nothing.
    // The tooltip then holds the first 997 characters and three dots, 1000 in all, while the face
    // text itself stays whole.
    ASSERT_GT(combo.text().size(), 1000);
    EXPECT_EQ(combo.toolTip().size(), 1000);
    EXPECT_TRUE(combo.toolTip().endsWith("..."));
    EXPECT_EQ(combo.toolTip().left(997), combo.text().left(997));
}
