#pragma once

#include "framework/MessageBox.h"

// The screen tests' presenter wherever no test scripts the boxes: a box no
// test expects fails the running test with its text and is answered as its
// Escape key would, at once. A real box would wait for a click that never
// comes off-screen, and the test would hang until CTest's time-out.
class CUnexpectedMessageBoxes : public IMessageBoxPresenter {
public:
    int Show(const SMessageBox& box) override;
};
