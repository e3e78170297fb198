#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class QWidget;

// What one dialog's keyboard check expects beyond the common rules.
struct SKeyboardExpectations {
    // The button Return presses while the focus is in the first field
    // (its text without the mnemonic's "&"); empty: Return presses none.
    QString returnButton = QStringLiteral("OK");
    // The object name of the field the focus starts on; empty: the first
    // input in the visual order.
    QString firstField;
};

// Shows the dialog and checks that it can be driven from the keyboard:
// the focus starts on the first field; Tab from there visits every enabled
// input, in the visual order (top to bottom, a row left to right, a column
// to its right only after the one before it), and comes round to the first;
// a "..." button comes straight after the field to its left; Return's button
// is the one expected; no two visible controls share a
// mnemonic; Escape closes the dialog. Reports through GoogleTest, naming the
// dialog and the widgets at fault.
void ExpectKeyboardDrivable(QDialog& dialog, const SKeyboardExpectations& expected = {});
// The same check over a form of the main window, shown as its active view;
// closed tells whether Escape left the form.
void ExpectKeyboardDrivable(QWidget& form, const SKeyboardExpectations& expected, const std::function<bool()>& closed);

// One dialog of a table: its name, how to open it, what it expects.
struct SKeyboardCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> open;
    SKeyboardExpectations expected;
};

// The check over each dialog of the table in turn.
void ExpectKeyboardDrivable(const std::vector<SKeyboardCase>& cases);
