/*
 * Builds and fills small controls for the configuration dialogs: number fields, arrow buttons and
 * combo boxes. A combo entry is a text with an int as item data; SelectByData and SelectedData
 * work on that int, so callers needn't know positions. FillNumbers and FillUnitList both go
 * through FillChoices, which leaves nothing selected.
 */
#include "config/PageControls.h"

#include "config/UnitChoice.h"
#include "controls/SECMaskEditHex.h"
#include "framework/TextCodec.h"
#include "site/sitelist/SiteListData.h"
#include "site/model/SystemData.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Wraps field and its arrows in a new box, which becomes the field's parent. The caller places the
// box and connects the arrows.
SUpDown MakeUpDown(QWidget* parent, QWidget* field)
{
    SUpDown upDown;
    upDown.box = new QWidget(parent);
    upDown.up = new QToolButton(upDown.box);
    upDown.down = new QToolButton(upDown.box);
    upDown.up->setArrowType(Qt::UpArrow);
    upDown.down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {upDown.up, upDown.down}) {
        button->setAutoRepeat(true);
        button->setFixedSize(18, 11);
        button->setFocusPolicy(Qt::NoFocus);
    }
    auto* arrows = new QVBoxLayout;
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(upDown.up);
    arrows->addWidget(upDown.down);
    auto* row = new QHBoxLayout(upDown.box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    field->setParent(upDown.box);
    row->addWidget(field, 1);
    row->addLayout(arrows);
    return upDown;
}

SECMaskEditHex* MakeNumberEdit(QWidget* parent, int digits)
{
    auto* edit = new SECMaskEditHex(parent);
    edit->SetMask(QString(digits, QChar(u'#')));
    return edit;
}

// toInt gives 0 for text that is no number, so an emptied field and a typed 0 read the same.
int EditNumber(const SECMaskEditHex* edit)
{
    return edit->Data().toInt();
}

void ShowNumber(SECMaskEditHex* edit, int value)
{
    edit->SetData(QString::number(value));
}

void ClearNumber(SECMaskEditHex* edit)
{
    edit->SetData(QString());
}

void FillChoices(QComboBox* combo, std::vector<std::pair<QString, int>> entries, bool sorted)
{
    if (sorted)
        std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
        });
    combo->clear();
    for (const auto& [text, data] : entries)
        combo->addItem(text, data);
    // Qt selects the first item added to an empty combo box; this takes that back.
    combo->setCurrentIndex(-1);
}

void FillNumbers(QComboBox* combo, int count)
{
    std::vector<std::pair<QString, int>> entries;
    for (int i = 1; i <= count; ++i)
        entries.emplace_back(QString::number(i), i);
    FillChoices(combo, std::move(entries));
}

// With data 5, 7, 7 and value 7 the result is position 1, or 2 when last is set. With no match the
// selection is cleared or left as it was, as noMatch says.
void SelectByData(QComboBox* combo, int value, ENoMatch noMatch, bool last)
{
    int found = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toInt() == value) {
            found = i;
            if (!last)
                break;
        }
    if (found >= 0 || noMatch == ENoMatch::ClearSelection)
        combo->setCurrentIndex(found);
}

int SelectedData(const QComboBox* combo, int fallback)
{
    return combo->currentIndex() < 0 ? fallback : combo->currentData().toInt();
}

QPushButton* MakeButton(const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    // In a dialog, Return would otherwise press this button while it has the focus.
    button->setAutoDefault(false);
    return button;
}

std::vector<std::pair<QString, int>> ChoiceEntries(const std::vector<std::pair<std::string, int>>& choices)
{
    std::vector<std::pair<QString, int>> entries;
    for (const auto& [text, value] : choices)
        entries.emplace_back(FromCore(text), value);
    return entries;
}

std::vector<std::pair<QString, int>> CameraEntries(CSystemData* system, int unit)
{
    std::vector<std::pair<QString, int>> cameras;
    if (!system || unit < 0)
        return cameras;
    for (int card = 1; card <= system->GetCardCount(unit); ++card)
        for (int channel = 1; channel <= system->GetChannelCount(unit, card); ++channel)
            for (int camera = 1; camera <= system->GetCameraCount(unit, card, channel); ++camera) {
                std::string name;
                // Packs the place into one number: card 2, channel 1, camera 3 gives 213. It stays
                // unique while channel and camera are at most 9; channel 1, camera 12 would equal
                // channel 2, camera 2.
                if (system->GetCameraName(unit, card, channel, camera, name) && !name.empty())
                    cameras.emplace_back(FromCore(name), card * 100 + channel * 10 + camera);
            }
    return cameras;
}

// Selecting the first unit here does not emit activated, so the caller must run its own unit
// handler afterwards.
void FillUnitList(QComboBox* combo, const CSiteListData& sites, int site)
{
    std::vector<std::pair<QString, int>> entries;
    for (const SUnitChoice& choice : UnitChoices(sites, site, false))
        entries.emplace_back(FromCore(choice.text), choice.unit);
    FillChoices(combo, std::move(entries));
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
    combo->setEnabled(sites.GetUnitCount(site) > 1);
}
