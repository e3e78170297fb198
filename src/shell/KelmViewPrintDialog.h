#pragma once

#include <QDialog>
#include <QPrinter>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The print dialog's flags, as the image viewer passes them in and reads
// them after OK.
enum PrintDialogFlag : uint32_t {
    PD_ALLPAGES = 0x0,  // "Current Image"
    PD_SELECTION = 0x1, // "All Images"
    PD_PAGENUMS = 0x2,
    PD_NOSELECTION = 0x4, // "All Images" is disabled
    PD_NOPAGENUMS = 0x8,
    PD_COLLATE = 0x10,
    PD_PRINTTOFILE = 0x20,
    PD_PRINTSETUP = 0x40,
    PD_ENABLEPRINTTEMPLATE = 0x4000,
    PD_USEDEVMODECOPIES = 0x40000,
    PD_HIDEPRINTTOFILE = 0x100000,
    PD_PRINTIMAGES = 1u << 24, // "Images" from ... to ... was chosen
};

// The image viewer's print dialog: the printer, printing to a file, which
// images (the current one, a range, all) and the copies. After OK the
// choices are in the flags and members, and Printer() is set up with them.
// Print Setup is the same dialog without the range and the copies: its OK
// makes the printer, the file and the page chosen the application's, which
// every later print dialog and print preview starts from.
class CKelmViewPrintDialog : public QDialog {
    Q_OBJECT
public:
    CKelmViewPrintDialog(bool printSetupOnly, uint32_t flags, QWidget* parent = nullptr);

    // Sets the printer up as Print Setup last chose (nothing before that).
    static void ApplyPrintSetup(QPrinter& printer);

    uint32_t Flags() const { return m_flags; }
    bool Collate() const { return m_collate; }
    int Copies() const { return m_copies; }
    // The viewer sets it before the dialog runs; it bounds the range.
    void SetNumberOfImages(int count);
    int NumberOfImages() const { return m_numberOfImages; }
    // The range of "Images" (1-based), valid after OK.
    int FromImage() const { return m_fromImage; }
    int ToImage() const { return m_toImage; }
    QPrinter& Printer() { return m_printer; }

    QComboBox* PrinterList() const { return m_printerList; }
    QCheckBox* PrintToFileBox() const { return m_printToFile; }
    QLineEdit* OutputFileEdit() const { return m_outputFile; }
    QRadioButton* CurrentImageButton() const { return m_currentImage; }
    QRadioButton* ImagesButton() const { return m_images; }
    QRadioButton* AllImagesButton() const { return m_allImages; }
    QSpinBox* FromEdit() const { return m_from; }
    QSpinBox* ToEdit() const { return m_to; }
    QSpinBox* CopiesEdit() const { return m_copiesEdit; }
    QCheckBox* CollateBox() const { return m_collateBox; }

    void accept() override;

private:
    // Takes the printer or the file, keeping the page chosen.
    void SetOutput(bool toFile);
    void ShowPrinter();
    void UpdateControls();
    void ShowProperties();

    QPrinter m_printer;
    bool m_setupOnly;
    uint32_t m_flags;
    bool m_collate = true;
    int m_copies = 1;
    int m_numberOfImages = 1;
    int m_fromImage = 1;
    int m_toImage = 1;

    QComboBox* m_printerList;
    QLabel* m_status;
    QLabel* m_type;
    QLabel* m_where;
    QLabel* m_comment;
    QCheckBox* m_printToFile;
    QLineEdit* m_outputFile;
    QGroupBox* m_rangeGroup;
    QRadioButton* m_currentImage;
    QRadioButton* m_images;
    QRadioButton* m_allImages;
    QSpinBox* m_from;
    QSpinBox* m_to;
    QGroupBox* m_copiesGroup;
    QSpinBox* m_copiesEdit;
    QCheckBox* m_collateBox;
};
