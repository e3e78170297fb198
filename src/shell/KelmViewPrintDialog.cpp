/*
 * Lays out the print dialog and turns what the operator picks into flags, members and a ready
 * QPrinter. The constructor preselects controls from the flags passed in, then from what Print
 * Setup last chose; after that, changes of printer or check box run ShowPrinter and
 * UpdateControls. On OK, accept checks the input first and only then writes the flags, the members
 * and the printer. In setup mode it also fills one record shared by the whole program, which later
 * constructors and ApplyPrintSetup read, so a cancelled setup leaves that record as it was.
 */
#include "shell/KelmViewPrintDialog.h"

#include "framework/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What Print Setup chose last, for the rest of the program's run.
struct SPrintSetup {
    // False until a Print Setup dialog is closed with OK; the readers look at the other fields
    // only when it is true.
    bool chosen = false;
    QString printerName;
    bool toFile = false;
    QString fileName;
    // Taken from the dialog's own printer after the output was set, so it holds the paper and
    // margins chosen under Properties too.
    QPageLayout page;
};

// The record is a function-local static, made on the first call. The reference returned lets
// accept write into the same object that the constructor and ApplyPrintSetup read.
SPrintSetup& ApplicationSetup()
{
    static SPrintSetup setup;
    return setup;
}

// A state outside the four cases gives an empty text, which leaves the status label blank.
QString StateText(QPrinter::PrinterState state)
{
    switch (state) {
    case QPrinter::Idle:
        return QObject::tr("Ready");
    case QPrinter::Active:
        return QObject::tr("Printing");
    case QPrinter::Aborted:
        return QObject::tr("Aborted");
    case QPrinter::Error:
        return QObject::tr("Error");
    }
    return QString();
}

} // namespace

// The template and collate bits are added whatever the caller passes. Flags of 0 with
// printSetupOnly true become 0x4000 | 0x10 | 0x40 = 0x4050, and accept later sets or clears the
// collate bit from the check box.
CKelmViewPrintDialog::CKelmViewPrintDialog(bool printSetupOnly, uint32_t flags, QWidget* parent)
    : QDialog(parent)
    , m_printer(QPrinter::HighResolution)
    , m_setupOnly(printSetupOnly)
    , m_flags(flags | PD_ENABLEPRINTTEMPLATE | PD_COLLATE | (printSetupOnly ? uint32_t(PD_PRINTSETUP) : 0u))
{
    setWindowTitle(printSetupOnly ? tr("Print Setup") : tr("Print"));
    auto* layout = new QVBoxLayout(this);

    auto* printerGroup = new QGroupBox(tr("Printer"), this);
    auto* printerForm = new QFormLayout(printerGroup);
    auto* nameRow = new QHBoxLayout;
    m_printerList = new QComboBox(printerGroup);
    m_printerList->setObjectName("printerName");
    // The entries are the system's printer names, and the rest of the class looks printers up by
    // the current text, so the items must stay unaltered names.
    m_printerList->addItems(QPrinterInfo::availablePrinterNames());
    auto* properties = new QPushButton(tr("&Properties"), printerGroup);
    nameRow->addWidget(m_printerList, 1);
    nameRow->addWidget(properties);
    auto* nameLabel = new QLabel(tr("&Name:"), printerGroup);
    nameLabel->setBuddy(m_printerList);
    printerForm->addRow(nameLabel, nameRow);
    m_status = new QLabel(printerGroup);
    m_type = new QLabel(printerGroup);
    m_where = new QLabel(printerGroup);
    m_comment = new QLabel(printerGroup);
    printerForm->addRow(tr("Status:"), m_status);
    printerForm->addRow(tr("Type:"), m_type);
    printerForm->addRow(tr("Where:"), m_where);
    printerForm->addRow(tr("Comment:"), m_comment);
    auto* fileRow = new QHBoxLayout;
    m_printToFile = new QCheckBox(tr("Print to fi&le"), printerGroup);
    m_outputFile = new QLineEdit(QDir::home().filePath(QStringLiteral("KelmView.pdf")), printerGroup);
    m_outputFile->setObjectName("outputFile");
    fileRow->addWidget(m_printToFile);
    fileRow->addWidget(m_outputFile, 1);
    printerForm->addRow(fileRow);
    layout->addWidget(printerGroup);

    auto* lower = new QHBoxLayout;
    m_rangeGroup = new QGroupBox(tr("Print range"), this);
    auto* range = new QGridLayout(m_rangeGroup);
    m_currentImage = new QRadioButton(tr("C&urrent Image"), m_rangeGroup);
    m_images = new QRadioButton(tr("&Images"), m_rangeGroup);
    m_allImages = new QRadioButton(tr("&All Images"), m_rangeGroup);
    m_from = new QSpinBox(m_rangeGroup);
    m_to = new QSpinBox(m_rangeGroup);
    range->addWidget(m_currentImage, 0, 0, 1, 5);
    range->addWidget(m_images, 1, 0);
    auto* fromLabel = new QLabel(tr("&from:"), m_rangeGroup);
    fromLabel->setBuddy(m_from);
    auto* toLabel = new QLabel(tr("&to:"), m_rangeGroup);
    toLabel->setBuddy(m_to);
    range->addWidget(fromLabel, 1, 1);
    range->addWidget(m_from, 1, 2);
    range->addWidget(toLabel, 1, 3);
    range->addWidget(m_to, 1, 4);
    range->addWidget(m_allImages, 2, 0, 1, 5);
    lower->addWidget(m_rangeGroup);

    m_copiesGroup = new QGroupBox(tr("Copies"), this);
    auto* copies = new QFormLayout(m_copiesGroup);
    m_copiesEdit = new QSpinBox(m_copiesGroup);
    // The range goes in before the value because a spin box forces its value into the range it has
    // at that moment.
    m_copiesEdit->setRange(1, 999);
    m_copiesEdit->setValue(m_copies);
    copies->addRow(tr("Number of &copies:"), m_copiesEdit);
    m_collateBox = new QCheckBox(tr("C&ollate"), m_copiesGroup);
    m_collateBox->setChecked(m_collate);
    copies->addRow(m_collateBox);
    lower->addWidget(m_copiesGroup);
    layout->addLayout(lower);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // QDialog::accept is virtual, so OK runs this class's override with its checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(properties, &QPushButton::clicked, this, &CKelmViewPrintDialog::ShowProperties);
    connect(m_printerList, &QComboBox::currentIndexChanged, this, &CKelmViewPrintDialog::ShowPrinter);
    connect(m_printToFile, &QCheckBox::toggled, this, &CKelmViewPrintDialog::UpdateControls);
    connect(m_images, &QRadioButton::toggled, this, &CKelmViewPrintDialog::UpdateControls);

    // Even when the caller asks to hide this box, it stays visible if the list holds no printer,
    // because a file is then the only output.
    m_printToFile->setVisible(!(m_flags & PD_HIDEPRINTTOFILE) || m_printerList->count() == 0);
    m_printToFile->setChecked(m_flags & PD_PRINTTOFILE);
    m_allImages->setEnabled(!(m_flags & PD_NOSELECTION));
    // "All Images" wins when both PD_SELECTION and PD_PRINTIMAGES are set; with neither, the
    // current image is chosen.
    if (m_flags & PD_SELECTION)
        m_allImages->setChecked(true);
    else if (m_flags & PD_PRINTIMAGES)
        m_images->setChecked(true);
    else
        m_currentImage->setChecked(true);
    m_rangeGroup->setVisible(!printSetupOnly);
    m_copiesGroup->setVisible(!printSetupOnly);

    const SPrintSetup& setup = ApplicationSetup();
    int defaultPrinter = m_printerList->findText(QPrinterInfo::defaultPrinterName());
    if (setup.chosen) {
        // A remembered printer that is no longer installed is not found (-1), and the system's
        // default printer stays the choice.
        if (const int chosen = m_printerList->findText(setup.printerName); chosen >= 0)
            defaultPrinter = chosen;
        // Once a setup was made, its file choice replaces the one PD_PRINTTOFILE gave above.
        m_printToFile->setChecked(setup.toFile);
        if (!setup.fileName.isEmpty())
            m_outputFile->setText(setup.fileName);
    }
    // With no default printer findText gave -1, so the first entry is taken.
    m_printerList->setCurrentIndex(defaultPrinter >= 0 ? defaultPrinter : 0);
    SetNumberOfImages(m_numberOfImages);
    // Called directly because the combo box sends no change signal when the index set above was
    // already current, and the labels would then stay empty.
    ShowPrinter();
    // Applied after the printer is selected, so that the remembered page is the one that remains.
    if (setup.chosen)
        m_printer.setPageLayout(setup.page);
}

void CKelmViewPrintDialog::ApplyPrintSetup(QPrinter& printer)
{
    const SPrintSetup& setup = ApplicationSetup();
    if (!setup.chosen)
        return;
    // A printer removed since the setup is handled like printing to a file: the output becomes a
    // PDF under the remembered file name.
    if (setup.toFile || QPrinterInfo::printerInfo(setup.printerName).isNull()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(setup.fileName);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(setup.printerName);
    }
    printer.setPageLayout(setup.page);
}

// Reads the file name and the printer from the controls, so the result depends on what they show
// when accept calls it.
void CKelmViewPrintDialog::SetOutput(bool toFile)
{
    // A change of printer or format starts from that printer's own page.
    const QPageLayout page = m_printer.pageLayout();
    if (toFile) {
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(m_outputFile->text().trimmed());
    } else {
        // The file name is emptied first: a name left from an earlier PDF choice would keep
        // sending a real printer's output to that file.
        m_printer.setOutputFileName(QString());
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(m_printerList->currentText());
    }
    m_printer.setPageLayout(page);
}

// A count below 1 is taken as 1, so the range is never empty: 0 gives 1 to 1, 12 gives 1 to 12.
// Each call also puts both ends back to the full range, dropping anything typed there.
void CKelmViewPrintDialog::SetNumberOfImages(int count)
{
    m_numberOfImages = std::max(1, count);
    m_from->setRange(1, m_numberOfImages);
    m_to->setRange(1, m_numberOfImages);
    m_from->setValue(1);
    m_to->setValue(m_numberOfImages);
}

// Selects the listed printer in m_printer at once, not only on OK, so that Properties opens for
// the printer shown. An empty list gives an empty name and thus a null info, which leads to the
// PDF message.
void CKelmViewPrintDialog::ShowPrinter()
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(m_printerList->currentText());
    if (info.isNull()) {
        m_status->setText(tr("No printer is installed: the output goes to a PDF file."));
        m_type->clear();
        m_where->clear();
        m_comment->clear();
    } else {
        const QPageLayout page = m_printer.pageLayout();
        m_printer.setPrinterName(info.printerName());
        m_printer.setPageLayout(page);
        m_status->setText(StateText(info.state()));
        m_type->setText(info.makeAndModel());
        m_where->setText(info.location());
        m_comment->setText(info.description());
    }
    UpdateControls();
}

void CKelmViewPrintDialog::UpdateControls()
{
    // Without a printer the only way out is a file.
    const bool noPrinter = m_printerList->count() == 0;
    // Checking the box can send toggled and enter this method again; the nested call finds it
    // checked already, so it goes no deeper.
    if (noPrinter)
        m_printToFile->setChecked(true);
    m_printToFile->setEnabled(!noPrinter);
    m_outputFile->setEnabled(m_printToFile->isChecked());
    m_from->setEnabled(m_images->isChecked());
    m_to->setEnabled(m_images->isChecked());
}

// The page dialog works directly on m_printer, whose page ShowPrinter and SetOutput then carry
// over from one printer to the next.
void CKelmViewPrintDialog::ShowProperties()
{
    QPageSetupDialog setup(&m_printer, this);
    setup.exec();
}

// Both checks come before any change, and a return without QDialog::accept keeps the dialog open
// with its input. Nothing is stored for a refused OK.
void CKelmViewPrintDialog::accept()
{
    const bool images = m_images->isChecked();
    // Equal ends are allowed: 4 to 4 prints one image, 5 to 3 is refused. The ends matter only
    // when "Images" is chosen.
    if (images && m_from->value() > m_to->value()) {
        ShowMessageBox(this, tr("The first image to print comes after the last."), QString(), MessageButtons::Ok,
                       MessageIcon::Warning);
        return;
    }
    const bool toFile = m_printToFile->isChecked();
    if (toFile && m_outputFile->text().trimmed().isEmpty()) {
        ShowMessageBox(this, tr("Enter the name of the file to print to."), QString(), MessageButtons::Ok,
                       MessageIcon::Warning);
        return;
    }

    // The old choices are cleared first so that a bit passed in does not survive a different
    // choice. Starting from 0x4010, "Images" with collating gives 0x1004010; the current image
    // sets no range bit at all.
    m_flags &= ~uint32_t(PD_SELECTION | PD_PAGENUMS | PD_PRINTIMAGES | PD_COLLATE | PD_PRINTTOFILE);
    if (m_allImages->isChecked())
        m_flags |= PD_SELECTION;
    if (images)
        m_flags |= PD_PRINTIMAGES;
    m_collate = m_collateBox->isChecked();
    if (m_collate)
        m_flags |= PD_COLLATE;
    if (toFile)
        m_flags |= PD_PRINTTOFILE;
    m_copies = m_copiesEdit->value();
    m_fromImage = m_from->value();
    m_toImage = m_to->value();

    m_printer.setCopyCount(m_copies);
    m_printer.setCollateCopies(m_collate);
    SetOutput(toFile);
    // Must follow SetOutput, since the page stored is the one m_printer ends up with.
    if (m_setupOnly) {
        SPrintSetup& setup = ApplicationSetup();
        setup.chosen = true;
        setup.printerName = m_printerList->currentText();
        setup.toFile = toFile;
        setup.fileName = m_outputFile->text().trimmed();
        setup.page = m_printer.pageLayout();
    }
    // The printer's page range carries image numbers here: images 2 to 5 become pages 2 to 5, both
    // ends included.
    if (images) {
        m_printer.setPrintRange(QPrinter::PageRange);
        m_printer.setFromTo(m_fromImage, m_toImage);
    } else {
        m_printer.setPrintRange(m_allImages->isChecked() ? QPrinter::AllPages : QPrinter::CurrentPage);
    }
    QDialog::accept();
}
