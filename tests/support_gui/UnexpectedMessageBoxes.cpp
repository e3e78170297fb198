/*
 * Records a non-fatal GoogleTest failure, so the caller still gets its answer.
 */
#include "support_gui/UnexpectedMessageBoxes.h"

#include <gtest/gtest.h>

int CUnexpectedMessageBoxes::Show(const SMessageBox& box)
{
    ADD_FAILURE() << "unexpected message box \"" << box.caption.toStdString() << "\": " << box.text.toStdString();
    return EscapeAnswer(box.buttons);
}
