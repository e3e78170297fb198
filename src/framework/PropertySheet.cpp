/*
 * Runs a modal dialog of tabbed pages that are read late and written on OK or Apply. A page is
 * initialised when it first becomes current, and Apply passes over pages that never did. A page's
 * ModifiedChanged leads to UpdateApply, which sets the Apply button from the flags of all pages.
 * Pages are added before DoModal, which selects the one to open on.
 */
#include "framework/PropertySheet.h"

#include "framework/MessageBox.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <vector>

CPropertyPage::CPropertyPage(const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_caption(caption)
{
}

void CPropertyPage::SetModified(bool modified)
{
    // Signals real changes only. The flag is stored before the signal, because UpdateApply reads
    // it back while the signal is being handled.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit ModifiedChanged();
}

void CPropertyPage::Initialise()
{
    if (m_initialised)
        return;
    // Set before the call, so that a page made current again from within OnInitDialog is not read
    // twice.
    m_initialised = true;
    OnInitDialog();
}

namespace {

// A page's fields stand between the tabs and the sheet's buttons, so Tab
// reaches them right after the tabs. (A page makes its fields when it is
// first shown, after the buttons; Qt moves one widget at a time, and links
// none that takes no focus.)
void PutFieldsAfterTabs(QTabWidget* tabs, CPropertyPage* page)
{
    QWidget* last = tabs->tabBar();
    std::vector<QWidget*> fields;
    // The focus chain is a ring, and the walk ends at the first widget outside the page. The
    // fields are collected first because setTabOrder relinks the very chain being walked.
    for (QWidget* next = page->nextInFocusChain(); page->isAncestorOf(next); next = next->nextInFocusChain())
        if (next->focusPolicy() != Qt::NoFocus)
            fields.push_back(next);
    for (QWidget* field : fields) {
        // Each field is linked behind the one before it: fields A and B give tabs, A, B, so the
        // page's own order is kept.
        QWidget::setTabOrder(last, field);
        last = field;
    }
}

} // namespace

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent, int firstPage)
    : QDialog(parent)
    , m_tabs(new QTabWidget(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this))
    , m_firstPage(firstPage)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    ApplyButton()->setEnabled(false);

    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (CPropertyPage* page = GetPage(index)) {
            // Initialise comes first, since the fields to be put in order may be made in it.
            // GetPage gives null for the index -1 of a sheet without tabs.
            page->Initialise();
            PutFieldsAfterTabs(m_tabs, page);
        }
    });
    connect(OkButton(), &QPushButton::clicked, this, [this] {
        if (Apply())
            accept();
    });
    connect(CancelButton(), &QPushButton::clicked, this, &QDialog::reject);
    connect(ApplyButton(), &QPushButton::clicked, this, [this] { Apply(); });
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    // The vector and the tabs grow together, so a tab's index is also the page's index in m_pages.
    // The tab widget becomes the page's parent and destroys it with the sheet.
    m_pages.push_back(page);
    connect(page, &CPropertyPage::ModifiedChanged, this, &CPropertySheet::UpdateApply);
    // Adding the first tab makes it current; its values are read when the
    // sheet opens, not here.
    const QSignalBlocker blocker(m_tabs);
    m_tabs->addTab(page, page->Caption());
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(m_tabs->currentIndex());
}

bool CPropertySheet::SetActivePage(int index)
{
    if (!GetPage(index))
        return false;
    // Qt signals currentChanged only when the index changes. The first page became current with
    // signals blocked, so the two calls below do its work here; for a page already initialised
    // they do no harm.
    m_tabs->setCurrentIndex(index);
    GetPage(index)->Initialise();
    PutFieldsAfterTabs(m_tabs, GetPage(index));
    return true;
}

int CPropertySheet::DoModal()
{
    // A first page out of range falls back to page 0.
    if (!SetActivePage(m_firstPage))
        SetActivePage(0);
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CPropertySheet::Apply()
{
    // Stops at the first page that refuses and brings it to the front. Pages before it are already
    // written and unmarked, and Cancel does not take that back.
    for (CPropertyPage* page : m_pages) {
        if (!page->IsInitialised())
            continue;
        if (!page->OnApply()) {
            m_tabs->setCurrentWidget(page);
            return false;
        }
        // Clearing the last mark disables the Apply button through UpdateApply.
        page->SetModified(false);
    }
    return true;
}

void CPropertySheet::UpdateApply()
{
    bool modified = false;
    for (const CPropertyPage* page : m_pages)
        modified = modified || page->IsModified();
    ApplyButton()->setEnabled(modified);
}

QPushButton* CPropertySheet::OkButton() const
{
    return m_buttons->button(QDialogButtonBox::Ok);
}

QPushButton* CPropertySheet::CancelButton() const
{
    return m_buttons->button(QDialogButtonBox::Cancel);
}

QPushButton* CPropertySheet::ApplyButton() const
{
    return m_buttons->button(QDialogButtonBox::Apply);
}
