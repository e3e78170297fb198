#pragma once

#include <QString>

#include <string>
#include <utility>
#include <vector>

class CSiteListData;
class CSystemData;
class QComboBox;
class QPushButton;
class QToolButton;
class QWidget;
class SECMaskEditHex;

// Small pieces the configuration pages share.

// A page's push button, which Enter in a field does not press.
QPushButton* MakeButton(const char* text, QWidget* parent);

// A field with up and down arrows beside it, as one widget.
struct SUpDown {
    QWidget* box = nullptr;
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
};
SUpDown MakeUpDown(QWidget* parent, QWidget* field);

// A masked edit of digits only ("#" per digit).
SECMaskEditHex* MakeNumberEdit(QWidget* parent, int digits);
// The number the edit holds, 0 when it holds none.
int EditNumber(const SECMaskEditHex* edit);
void ShowNumber(SECMaskEditHex* edit, int value);
void ClearNumber(SECMaskEditHex* edit);

// Refills the list with (text, item data) entries; sorted by text when asked.
void FillChoices(QComboBox* combo, std::vector<std::pair<QString, int>> entries, bool sorted = false);
// "%d" entries 1 to count, item data the number.
void FillNumbers(QComboBox* combo, int count);
enum class ENoMatch { ClearSelection, KeepSelection };
// Selects the first (or the last) entry whose item data is the value.
void SelectByData(QComboBox* combo, int value, ENoMatch noMatch, bool last = false);
// The selected entry's item data, or fallback without a selection.
int SelectedData(const QComboBox* combo, int fallback);

// The core's (text, value) choices as list entries.
std::vector<std::pair<QString, int>> ChoiceEntries(const std::vector<std::pair<std::string, int>>& choices);
// The named cameras of the unit, item data card x 100 + channel x 10 +
// camera; none for no unit.
std::vector<std::pair<QString, int>> CameraEntries(CSystemData* system, int unit);
// A dialog's Unit list: the site's enabled units, the first selected, the
// list usable only when there is a choice.
void FillUnitList(QComboBox* combo, const CSiteListData& sites, int site);
