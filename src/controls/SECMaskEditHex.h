#pragma once

#include "controls/MaskEdit.h"

// The masked edit of the configuration pages, with three more mask
// characters: "H" a hexadecimal digit shown in upper case, "h" one shown in
// lower case, "P" a telephone character (digit, blank, "(", ")", "+", "-").
// It starts in insert mode.
class SECMaskEditHex : public CMaskEdit {
    Q_OBJECT
public:
    explicit SECMaskEditHex(QWidget* parent = nullptr);

    bool IsMaskChar(QChar c) const override;
    bool IsValidChar(QChar& c, int position) const override;
};
