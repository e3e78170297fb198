// The main view's printing: the held frame composed as for saving, scaled
// into the printable page, through the program's print dialog or the print
// preview.
#include "viewer/MainView.h"

#include "shell/KelmViewPrintDialog.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/workers/MainViewMessages.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

void CMainView::BuildPrintMessages()
{
    Messages().On(kMainFrameOnFilePrint, [this](WPARAM, LPARAM) {
        OnFilePrint();
        return LRESULT(0);
    });
    Messages().On(kMainFrameOnFilePrintPreview, [this](WPARAM, LPARAM) {
        OnFilePrintPreview();
        return LRESULT(0);
    });
}

// Asks for a composite and not for a held frame as CanSave does, so an opened picture file can be
// printed too.
bool CMainView::CanPrint() const
{
    return m_core->Picture().Composite() != nullptr && !m_bBlankShown;
}

bool CMainView::OnPreparePrinting(CKelmViewPrintDialog& dialog)
{
    dialog.SetNumberOfImages(m_core->Movie().FrameCount());
    // The hook, where one is set, gets the dialog with its image count filled in but before it is
    // shown.
    if (m_printDialogHook)
        m_printDialogHook(dialog);
    return dialog.exec() == QDialog::Accepted;
}

void CMainView::OnFilePrint()
{
    if (!CanPrint())
        return;
    CKelmViewPrintDialog dialog(false, PD_NOPAGENUMS | PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIES, this);
    if (!OnPreparePrinting(dialog))
        return;
    OnPrint(dialog.Printer());
}

void CMainView::OnFilePrintPreview()
{
    if (!CanPrint())
        return;
    QPrinter printer;
    CKelmViewPrintDialog::ApplyPrintSetup(printer);
    QPrintPreviewDialog preview(&printer, this);
    // Qt asks for the pages again whenever the preview needs them, for example after a change of
    // paper, so OnPrint may run several times and composes the image anew each time. The printer
    // and preview are locals that last until exec returns.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { OnPrint(*target); });
    preview.exec();
}

bool CMainView::OnPrint(QPrinter& printer)
{
    QPainter painter;
    // Fails when the printer cannot be started; nothing is drawn then.
    if (!painter.begin(&printer))
        return false;
    // One page: the current image.
    const bool printed = PrintImage(painter, QRect(0, 0, printer.width(), printer.height()));
    painter.end();
    return printed;
}

bool CMainView::PrintImage(QPainter& painter, const QRect& page)
{
    // Composed afresh for this page and owned here, so the display change below does not touch the
    // picture on screen. That is also why the fallback takes a duplicate.
    ImageHandle image = m_core->CreateSaveImage();
    // An opened picture file holds no frame to compose: it prints as shown.
    if (const ImagingImage* shown = m_core->Picture().Composite(); !image && shown && !m_core->Picture().HoldsFrame())
        image = shown->Duplicate();
    if (!image)
        return false;
    DisplayAttributes display = image->Display();
    // Only the aspect setting is forced; the image's other display attributes are kept.
    display.keepAspect = true;
    image->SetDisplay(display);
    image->PaintOnPage(painter, page);
    return true;
}
