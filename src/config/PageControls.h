#pragma once

#include <QString>

#include <utility>
#include <vector>

class QComboBox;
class QToolButton;
class QWidget;
class SECMaskEditHex;

// Small pieces the configuration pages share.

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
