/*
 * Checks how file filter strings are split and when a property sheet initialises and applies its
 * pages. Counting pages record each call of their hooks, and the tests drive the sheet by
 * switching pages and clicking its real buttons. A page is initialised on its first showing, and
 * only pages shown so far are applied. One sheet runs modally under a scripted driver; the others
 * are operated directly.
 */
#include "framework/FileDialogFilter.h"
#include "framework/MessageBox.h"
#include "framework/PropertySheet.h"
#include "support_gui/ModalDriver.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Stands in for a real page: it counts the calls it gets and answers OnApply with the value given
// at construction.
class CCountingPage : public CPropertyPage {
public:
    explicit CCountingPage(const QString& caption, bool accept = true)
        : CPropertyPage(caption)
        , m_accept(accept)
    {
    }
    void OnInitDialog() override { ++inits; }
    bool OnApply() override
    {
        // Counted before answering, so a refused apply shows up too.
        ++applies;
        return m_accept;
    }
    int inits = 0;
    int applies = 0;

private:
    bool m_accept;
};

} // namespace

TEST(FileDialogFilters, TurnsDescriptionPatternPairsIntoNameFilters)
{
    // Text alternates between description and pattern, separated by bars. A pattern already in the
    // description is not added twice, "*.*" becomes "*", and semicolons become spaces:
    // "Images|*.jpg;*.bmp|" gives "Images (*.jpg *.bmp)". A description without a pattern gives no
    // filter.
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"Site List Files (*.dat)|*.dat|All Files (*.*)|*.*|", {"Site List Files (*.dat)", "All Files (*)"}},
        {"Images|*.jpg;*.bmp|", {"Images (*.jpg *.bmp)"}},
        {"No end bar|*.avi", {"No end bar (*.avi)"}},
        {"", {}},
        {"Lonely description", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialogFilters(c.filter), c.expected) << c.filter;
}

TEST(PropertySheet, PagesReadWhenFirstShownAndApplyOnlyWhatWasShown)
{
    CPropertySheet sheet(QStringLiteral("Sheet"), nullptr, 0);
    auto* first = new CCountingPage(QStringLiteral("One"));
    auto* second = new CCountingPage(QStringLiteral("Two"));
    sheet.AddPage(first);
    sheet.AddPage(second);
    // Adding pages must not initialise them.
    EXPECT_EQ(first->inits + second->inits, 0);

    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_EQ(first->inits, 1);
    EXPECT_EQ(second->inits, 0);
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());

    first->SetModified();
    EXPECT_TRUE(sheet.ApplyButton()->isEnabled());
    sheet.ApplyButton()->click();
    EXPECT_EQ(first->applies, 1);
    EXPECT_EQ(second->applies, 0); // never shown
    EXPECT_FALSE(first->IsModified());
    EXPECT_FALSE(sheet.ApplyButton()->isEnabled());

    // Page two now counts as shown, and going back to page one must not initialise it again.
    ASSERT_TRUE(sheet.SetActivePage(1));
    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_EQ(first->inits, 1);
    EXPECT_EQ(second->inits, 1);
    // OK applies every page shown so far, modified or not: page one reaches 2 although its change
    // was already applied, and page two reaches 1 without any change.
    sheet.OkButton()->click();
    EXPECT_EQ(first->applies, 2);
    EXPECT_EQ(second->applies, 1);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST(PropertySheet, CancelAppliesNothingAndARefusingPageKeepsTheSheetOpen)
{
    CModalDriver driver;
    {
        // The last argument picks the page that opens first, here the second one.
        CPropertySheet sheet(QStringLiteral("Sheet"), nullptr, 1);
        auto* first = new CCountingPage(QStringLiteral("One"));
        auto* second = new CCountingPage(QStringLiteral("Two"));
        sheet.AddPage(first);
        sheet.AddPage(second);
        // Must be queued before DoModal, which does not return until the dialog closes.
        driver.Then([](QWidget* dialog) {
            auto* shown = qobject_cast<CPropertySheet*>(dialog);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->GetActivePage(), shown->GetPage(1));
            shown->GetPage(1)->SetModified();
            shown->CancelButton()->click();
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL);
        EXPECT_EQ(first->inits, 0);
        EXPECT_EQ(second->inits, 1);
        // The page was modified, yet Cancel discards that without calling OnApply.
        EXPECT_EQ(second->applies, 0);
    }

    CPropertySheet sheet(QStringLiteral("Sheet"), nullptr, 0);
    auto* refusing = new CCountingPage(QStringLiteral("One"), false);
    sheet.AddPage(refusing);
    // Shows the page first, since a page never shown would not be asked to apply.
    sheet.SetActivePage(0);
    // Shown without DoModal, so the click returns here and visibility can be checked while the
    // sheet is still open.
    sheet.show();
    sheet.OkButton()->click();
    EXPECT_EQ(refusing->applies, 1);
    EXPECT_TRUE(sheet.isVisible());
}
