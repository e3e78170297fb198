/*
 * Drives the image viewer's print dialog through its own widgets and checks that the choice made
 * there reaches the flags, the getters and the QPrinter alike. Each test builds a dialog from a
 * setup switch and a set of PD_ flags. Where a choice is tested, the widgets are clicked or typed
 * into first and accept() is called directly, so no modal loop runs. The results are then read
 * from Flags() and Printer().
 */
#include "shell/KelmViewPrintDialog.h"
#include "support_gui/ScriptedMessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The flags the image viewer passes.
constexpr uint32_t kViewerFlags = PD_NOSELECTION | PD_NOPAGENUMS | PD_USEDEVMODECOPIES | PD_HIDEPRINTTOFILE;

// Sends real key events, so the spin box applies its own input limits as it would for a user.
// Selecting first makes the keys replace the old number; otherwise typing 3 into a box showing 1
// would add a digit to it.
void TypeInto(QSpinBox* box, const QString& text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
}

} // namespace

TEST(KelmViewPrintDialog, StartsWithCollateOneCopyAndTheCurrentImage)
{
    CKelmViewPrintDialog dialog(false, kViewerFlags);
    EXPECT_TRUE(dialog.Collate());
    EXPECT_EQ(dialog.Copies(), 1);
    EXPECT_EQ(dialog.NumberOfImages(), 1);
    // Neither this flag nor the next is in kViewerFlags, so the dialog has to add both itself.
    EXPECT_TRUE(dialog.Flags() & PD_COLLATE);
    EXPECT_TRUE(dialog.Flags() & PD_ENABLEPRINTTEMPLATE);
    EXPECT_TRUE(dialog.CurrentImageButton()->isChecked());
    EXPECT_FALSE(dialog.AllImagesButton()->isEnabled()) << "no selection";
    EXPECT_FALSE(dialog.FromEdit()->isEnabled());
    EXPECT_TRUE(dialog.CollateBox()->isChecked());
}

TEST(KelmViewPrintDialog, ImagesChoiceSetsTheExtraFlagAndTheRange)
{
    CKelmViewPrintDialog dialog(false, kViewerFlags);
    // Comes before the typing because the count starts at 1, and a range of 3 to 7 needs a higher
    // limit.
    dialog.SetNumberOfImages(12);
    dialog.ImagesButton()->click();
    EXPECT_TRUE(dialog.FromEdit()->isEnabled());
    TypeInto(dialog.FromEdit(), "3");
    TypeInto(dialog.ToEdit(), "7");
    TypeInto(dialog.CopiesEdit(), "3");
    dialog.CollateBox()->click();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.Flags() & PD_PRINTIMAGES);
    // Pins the flag to bit 24, 0x01000000; the check above would still pass if the constant moved
    // to another bit.
    EXPECT_EQ(dialog.Flags() & PD_PRINTIMAGES, 1u << 24);
    EXPECT_FALSE(dialog.Flags() & PD_COLLATE);
    EXPECT_FALSE(dialog.Collate());
    EXPECT_EQ(dialog.Copies(), 3);
    EXPECT_EQ(dialog.FromImage(), 3);
    EXPECT_EQ(dialog.ToImage(), 7);
    EXPECT_EQ(dialog.Printer().copyCount(), 3);
    EXPECT_EQ(dialog.Printer().printRange(), QPrinter::PageRange);
    EXPECT_EQ(dialog.Printer().fromPage(), 3);
    EXPECT_EQ(dialog.Printer().toPage(), 7);
}

TEST(KelmViewPrintDialog, CurrentImageClearsTheExtraFlag)
{
    // Starting with the flag set makes the later check meaningful: the click and accept() have to
    // clear it.
    CKelmViewPrintDialog dialog(false, kViewerFlags | PD_PRINTIMAGES);
    EXPECT_TRUE(dialog.ImagesButton()->isChecked()) << "the last choice is shown again";
    dialog.CurrentImageButton()->click();
    TypeInto(dialog.CopiesEdit(), "2");
    dialog.accept();
    EXPECT_FALSE(dialog.Flags() & PD_PRINTIMAGES);
    EXPECT_FALSE(dialog.Flags() & PD_SELECTION);
    EXPECT_EQ(dialog.Copies(), 2);
    EXPECT_EQ(dialog.Printer().printRange(), QPrinter::CurrentPage);
}

TEST(KelmViewPrintDialog, AllImagesIsTheSelectionChoice)
{
    CKelmViewPrintDialog dialog(false, PD_USEDEVMODECOPIES);
    // PD_NOSELECTION is left out above, which enables this button. The test stops here otherwise,
    // since click() does nothing on a disabled button.
    ASSERT_TRUE(dialog.AllImagesButton()->isEnabled());
    dialog.AllImagesButton()->click();
    dialog.accept();
    EXPECT_TRUE(dialog.Flags() & PD_SELECTION);
    EXPECT_FALSE(dialog.Flags() & PD_PRINTIMAGES);
    EXPECT_EQ(dialog.Printer().printRange(), QPrinter::AllPages);
}

TEST(KelmViewPrintDialog, RangeAndCopiesStayWithinBounds)
{
    // Must exist before accept() raises its warning.
    CScriptedMessageBoxes boxes;
    CKelmViewPrintDialog dialog(false, kViewerFlags);
    dialog.SetNumberOfImages(5);
    dialog.ImagesButton()->click();
    TypeInto(dialog.ToEdit(), "9");
    EXPECT_EQ(dialog.ToEdit()->value(), 5) << "no image past the last";
    TypeInto(dialog.CopiesEdit(), "0");
    EXPECT_GE(dialog.CopiesEdit()->value(), 1);

    // A range that runs backwards is refused and the dialog stays.
    TypeInto(dialog.FromEdit(), "4");
    TypeInto(dialog.ToEdit(), "2");
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].icon, MessageIcon::Warning);
    // The Images button is still chosen, yet a refused accept() leaves the flag unset.
    EXPECT_FALSE(dialog.Flags() & PD_PRINTIMAGES);
}

TEST(KelmViewPrintDialog, PrintToFileWritesAPdfAndIsTheOnlyWayWithoutAPrinter)
{
    CKelmViewPrintDialog dialog(false, kViewerFlags);
    // The outcome depends on the printers of the machine running the test, so both cases are
    // covered and each ends with the box checked.
    if (dialog.PrinterList()->count() == 0) {
        EXPECT_TRUE(dialog.PrintToFileBox()->isChecked());
        EXPECT_FALSE(dialog.PrintToFileBox()->isEnabled());
        EXPECT_FALSE(dialog.PrintToFileBox()->isHidden()) << "shown even though the viewer hides it";
    } else {
        EXPECT_TRUE(dialog.PrintToFileBox()->isHidden());
        dialog.PrintToFileBox()->setChecked(true);
    }
    ASSERT_TRUE(dialog.OutputFileEdit()->isEnabled());
    dialog.OutputFileEdit()->setText("/tmp/images.pdf");
    dialog.accept();
    EXPECT_TRUE(dialog.Flags() & PD_PRINTTOFILE);
    EXPECT_EQ(dialog.Printer().outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(dialog.Printer().outputFileName(), "/tmp/images.pdf");
}

TEST(KelmViewPrintDialog, PrintSetupShowsOnlyThePrinter)
{
    CKelmViewPrintDialog dialog(true, 0);
    // Children of an unshown dialog report isVisible() as false, so without this the two
    // hidden-widget checks would pass for the wrong reason.
    dialog.show();
    EXPECT_TRUE(dialog.Flags() & PD_PRINTSETUP);
    EXPECT_FALSE(dialog.CurrentImageButton()->isVisible());
    EXPECT_FALSE(dialog.CopiesEdit()->isVisible());
    EXPECT_TRUE(dialog.PrinterList()->isVisible());
}
