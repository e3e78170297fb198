#include "support_gui/UnexpectedMessageBoxes.h"

#include <gtest/gtest.h>

int CUnexpectedMessageBoxes::Show(const SMessageBox& box)
{
    ADD_FAILURE() << "unexpected message box \"" << box.caption.toStdString() << "\": " << box.text.toStdString();
    switch (box.buttons) {
    case MessageButtons::Ok:
        return IDOK;
    case MessageButtons::YesNo:
        return IDNO;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        break;
    }
    return IDCANCEL;
}
