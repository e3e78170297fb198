// The Register and Access Control pages on a site of simulated units: the
// register fields and their question, values the lists do not offer, the
// controller settings and cards, and what a save or a cancel sends.
#include "ConfigSite.h"

#include "config/ConfigAccessControl.h"
#include "config/ConfigRegister.h"
#include "config/EditACCard.h"
#include "controls/SECMaskEditHex.h"
#include "controls/TumbixListBox.h"
#include "controls/TumbixListCtrl.h"
#include "site/records/IndividualAccContData.h"
#include "support_gui/ModalDriver.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QTimeEdit>

namespace {

// Continues the open member list of a unit's description, hence the leading comma; the two
// constants below work the same way.
const char* const kVersions = R"(, "versions": {"05": 1, "06": 1, "08": 1, "09": 1, "35": 3, "36": 3, "86": 1,
    "87": 1, "88": 5, "10": 2, "11": 2, "12": 2, "13": 2, "5B": 1})";

// Register 1 holds values the page's lists do not offer: a camera without
// a name (112), USB13, 38400 baud, a pre-store of 7 s.
const char* const kRegisters = R"(, "registers": [
    {"number": 1, "settings": {"enabled": true, "name": "Till", "camera": 112, "comPort": 112, "baudRate": 38400,
                               "preStore": 7, "outputTrigger": 12, "outputTriggerDuration": 3725}},
    {"number": 2, "settings": {"enabled": false, "name": "Spare"}}])";

// The pre-store of 4000 s is 1 h 6 min 40 s, which gives the page a time with hours to show. The
// card number W1000123 is listed as 00123.
const char* const kControllers = R"(, "accessControllers": [
    {"number": 1, "settings": {"enabled": true, "name": "Gate", "readerType": 1, "camera": 111, "comPort": 1,
                               "speed": 9600, "setting": 1, "preStore": 4000, "postStore": 30},
     "cards": [{"number": "W1000123", "description": "Ann"}]}])";

std::string AccessRow(const CTumbixListCtrl* list, int row)
{
    QStringList cells;
    for (int c = 0; c < list->GetColumnCount(); ++c)
        cells << list->GetItemText(row, c);
    return cells.join(" | ").toStdString();
}

std::string Lines(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts.join(" | ").toStdString();
}

// Changes the real selection, so the page hears of it through the list's signals. Clearing first
// leaves the wanted row as the only one selected.
void SelectRow(CTumbixListCtrl* list, int row)
{
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
}

// The card editor filled and confirmed.
CModalDriver::Action EnterCard(const QString& number, const QString& description)
{
    // Captures copies, because the step runs when the dialog opens, after EnterCard has returned.
    return [number, description](QWidget* dialog) {
        auto* editor = qobject_cast<CEditACCard*>(dialog);
        ASSERT_NE(editor, nullptr);
        editor->NumberEdit()->setText(number);
        editor->DescriptionEdit()->setText(description);
        editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
}

// Both units are complete, but only the first gets the registers and the controller above, so what
// a test expects of unit 1 comes from those constants.
class ConfigRegisterAccessTest : public ConfigSite {
protected:
    template <typename Page>
    void Open(Page*& page, const std::string& secondExtra = "")
    {
        Connect({SimSite::CompleteUnit("North") + kVersions + kRegisters + kControllers,
                 SimSite::CompleteUnit("South") + kVersions + secondExtra});
        ASSERT_FALSE(HasFatalFailure());
        m_editor = OpenEditor();
        ASSERT_NE(m_editor, nullptr);
        page = PageOf<Page>(m_editor);
        ASSERT_NE(page, nullptr);
    }

    CConfigMain* m_editor = nullptr;
    CModalDriver m_driver;
};

} // namespace

// Follows edits through several ways out of the fields: a cancelled change of register, the
// record's own save button, the editor's save and a change of unit.
TEST_F(ConfigRegisterAccessTest, RegisterFieldsAskBeforeAnotherRegisterAndKeepWhatTheListsLack)
{
    CConfigRegister* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(page));
    EXPECT_TRUE(page->UnitCombo()->isEnabled());
    EXPECT_EQ(page->MaximumEdit()->text(), "2");
    CTumbixListCtrl* list = page->List();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(AccessRow(list, 0),
              "1 | Yes | Till | ??? | USB13 | Text | '' | '' | 7s | 15s | 1m 0s | Cd 1 Out 2 1h 2m 5s");
    EXPECT_FALSE(page->EnabledBox()->isEnabled()) << "no register chosen";

    SelectRow(list, 0);
    EXPECT_EQ(page->RegisterEdit()->text(), "1");
    EXPECT_EQ(page->NameEdit()->Data().trimmed(), "Till");
    // Camera and speed stay without a choice, since their lists lack 112 and 38400, while the
    // pre-store of 7 s shows the entry 10 Secs. Filling the fields this way must not count as an
    // edit.
    EXPECT_EQ(page->CameraCombo()->currentIndex(), -1);
    EXPECT_EQ(page->SpeedCombo()->currentIndex(), -1);
    EXPECT_EQ(page->PrestoreCombo()->currentText(), "10 Secs");
    EXPECT_FALSE(page->SaveRecordButton()->isEnabled());
    page->NameEdit()->SetData("Till 9");
    EXPECT_TRUE(page->SaveRecordButton()->isEnabled());
    EXPECT_FALSE(page->IsModified()) << "only a stored record marks the page";

    // Cancel keeps the register and its edits; No drops them.
    m_boxes.Answer(IDCANCEL);
    SelectRow(list, 1);
    EXPECT_EQ(BoxTexts().back(), "The current register's data has changed.\r\nSave the register?");
    EXPECT_EQ(page->RegisterEdit()->text(), "1");
    EXPECT_EQ(page->NameEdit()->Data().trimmed(), "Till 9");
    // Stores the fields in the page's record only; the unit gets nothing before the editor's save.
    page->SaveRecordButton()->click();
    EXPECT_TRUE(page->IsModified());
    EXPECT_EQ(list->GetItemText(0, 2), "Till 9");

    // Edits not stored go out with the editor's save, with the values the
    // lists lack kept.
    page->StartEdit()->setText(QString(50, QChar('s')));
    Save(m_editor);
    // The blank after the 1 keeps registers 10 and up out. The field cut the 50 letters to 40, and
    // the event must still carry camera 112, speed 38400 and pre 7, not what the combos showed.
    EXPECT_EQ(Events(0, "register 1 "),
              std::vector<std::string>{"register 1 settings on \"Till 9\" camera 112 port 112 38400 type 1 \"" +
                                       std::string(40, 's') + "\" \"\" pre 7 min 15 max 60 output 12 3725"});
    EXPECT_FALSE(page->IsModified());

    // A pending edit when the unit changes goes to its own unit.
    page->NameEdit()->SetData("Till 5");
    m_boxes.Answer(IDYES);
    Choose(page->UnitCombo(), "Unit 2");
    // Register 1 was named Till on both units, so an edit stored in the wrong unit would show
    // here.
    EXPECT_EQ(page->State().units[0][0].settings.name, "Till 5");
    EXPECT_EQ(page->State().units[1][0].settings.name, "Till");
    EXPECT_EQ(page->RegisterEdit()->text(), "");
}

// Unit 2 answers code 36 with a raw reply that counts as a refusal. Only a register of unit 1 is
// changed, yet the save sends unit 2 its registers as well, and the refusal of the first does not
// keep the second from being tried.
TEST_F(ConfigRegisterAccessTest, RefusedRegisterFailsTheSaveWithItsUnit)
{
    CConfigRegister* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(page, R"(, "rawReplies": {"36": ["3601"]})"));
    SelectRow(page->List(), 0);
    page->EnabledBox()->click();
    page->SaveRecordButton()->click();
    m_editor->SaveButton()->click();
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "The saving of the data failed!\r\n\r\nRegister:\r\nUnit 2: the unit refused the settings "
                             "of register 1\r\nUnit 2: the unit refused the settings of register 2");
}

// Settings and cards are logged as separate events, and each is expected only when its own part
// changed. The log keeps growing during the test, so the counts after the second save include the
// first.
TEST_F(ConfigRegisterAccessTest, ControllerSettingsAndCardsSentOnlyWhenChangedAndWhole)
{
    CConfigAccessControl* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(page));
    EXPECT_FALSE(page->ControllerCombo()->isEnabled()) << "one controller";
    EXPECT_TRUE(page->EnabledBox()->isChecked());
    EXPECT_EQ(page->TypeCombo()->currentText(), "EntryQuick Facility Code 10");
    EXPECT_EQ(page->PrestoreEdit()->text(), "01:06:40") << "an hour and more shows whole";
    EXPECT_EQ(page->PoststoreEdit()->text(), "00:30");
    EXPECT_EQ(Lines(page->CardList()), "00123 (Ann)");

    // A repeat of the stored number, typed short, is asked about.
    m_boxes.Answer(IDNO);
    // The typed 123 is completed to 00123, equals Ann's card and brings the question; No leaves
    // the list as it was.
    m_driver.Then(EnterCard("123", "Ann again"));
    page->OnNewCard();
    EXPECT_EQ(BoxTexts().back(), "A card with the number 00123 already exists.\r\nAdd this card all the same?");
    EXPECT_EQ(Lines(page->CardList()), "00123 (Ann)");
    m_driver.Then(EnterCard("124", "Bob"));
    page->OnNewCard();
    EXPECT_EQ(Lines(page->CardList()), "00123 (Ann) | 00124 (Bob)");
    page->SortByNumber(false);
    EXPECT_EQ(Lines(page->CardList()), "Ann (00123) | Bob (00124)");
    EXPECT_EQ(page->CardList()->item(0)->text(), "Ann (00123)");
    EXPECT_EQ(page->CardList()->item(0)->data(Qt::UserRole).toInt(), 0);
    // No step left over means that each card entry did open its dialog.
    EXPECT_EQ(m_driver.Remaining(), 0);

    page->NameEdit()->SetData("Gate 2");
    Save(m_editor);
    EXPECT_EQ(Events(0, "controller 1 settings"),
              std::vector<std::string>{"controller 1 settings on type 1 \"Gate 2\" camera 111 port 1 9600 pre 4000 "
                                       "post 30"});
    EXPECT_EQ(Events(0, "controller 1 cards"),
              std::vector<std::string>{"controller 1 cards: \"W1000123\" \"Ann\"; \"W1000124\" \"Bob\";"});
    EXPECT_TRUE(Events(1, "controller").empty()) << "unchanged controllers stay as they are";

    // A second save sends nothing that did not change since.
    page->ShowNumberBox()->click();
    // The click on the box changed a setting but no card, so the settings events go from 1 to 2
    // and the cards events stay at 1.
    Save(m_editor);
    EXPECT_EQ(Events(0, "controller 1 settings").size(), 2u);
    EXPECT_EQ(Events(0, "controller 1 cards").size(), 1u);
}

// A card added in the page must be gone from the system's record after a cancel, with nothing sent
// to the unit; Ann's card alone remains.
TEST_F(ConfigRegisterAccessTest, CancelReadsTheControllersBack)
{
    CConfigAccessControl* page = nullptr;
    ASSERT_NO_FATAL_FAILURE(Open(page));
    m_driver.Then(EnterCard("555", ""));
    page->OnNewCard();
    EXPECT_EQ(Lines(page->CardList()), "00123 (Ann) | 00555");
    m_boxes.Answer(IDYES);
    m_editor->CancelButton()->click();
    const std::shared_ptr<CIndividualAccContData> record = System()->GetAccessController(0, 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetCardCount(), 1);
    EXPECT_TRUE(Events(0, "controller").empty());
}
