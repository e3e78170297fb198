#include "support_gui/KeyboardCheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <map>

namespace {

// A compound control takes the focus as one input; its parts are not
// inputs of their own.
bool InsideCompound(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* up = widget->parentWidget(); up && up != top; up = up->parentWidget())
        if (qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QComboBox*>(up) ||
            qobject_cast<const QCalendarWidget*>(up) || qobject_cast<const QAbstractScrollArea*>(up))
            return true;
    return false;
}

bool IsInput(const QWidget* widget, const QWidget* top)
{
    // A compound whose focus goes to a part of it (a calendar's day table)
    // is the input.
    const QWidget* proxy = widget->focusProxy();
    return widget->isVisibleTo(top) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
           (!proxy || (qobject_cast<const QCalendarWidget*>(widget) && widget->isAncestorOf(proxy))) &&
           !qobject_cast<const QScrollBar*>(widget) && !InsideCompound(widget, top);
}

std::vector<QWidget*> Inputs(QWidget& top)
{
    std::vector<QWidget*> inputs;
    for (QWidget* widget : top.findChildren<QWidget*>())
        if (IsInput(widget, &top))
            inputs.push_back(widget);
    return inputs;
}

// The input a focused widget belongs to (the spin box of its line edit).
QWidget* InputOf(QWidget* focused, const std::vector<QWidget*>& inputs)
{
    for (QWidget* w = focused; w; w = w->parentWidget())
        if (std::find(inputs.begin(), inputs.end(), w) != inputs.end())
            return w;
    return focused;
}

QString Name(const QWidget* widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
        name += QLatin1Char(' ') + widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

QRect Place(const QWidget* widget, const QWidget* top)
{
    return QRect(widget->mapTo(top, QPoint(0, 0)), widget->size());
}

// b comes before a in the visual order: in a's row and to its left, or above
// a and not in a column to its right.
bool Before(const QRect& b, const QRect& a)
{
    const int y = b.center().y();
    const bool sameRow = y >= a.top() && y <= a.bottom();
    if (sameRow)
        return b.center().x() < a.left();
    return y < a.top() && b.left() < a.center().x();
}

// The letter after a lone "&", upper-cased; 0 without one.
QChar Mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return QChar();
}

QString Plain(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
}

} // namespace

namespace {

// The check over the top widget (a dialog, or a form in its window); closed
// tells whether Escape left it.
void CheckKeyboard(QWidget& dialog, const SKeyboardExpectations& expected, const std::function<bool()>& closed)
{
    QWidget* window = dialog.window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::qWait(10);

    const std::vector<QWidget*> inputs = Inputs(dialog);
    ASSERT_FALSE(inputs.empty());
    QWidget* first = InputOf(QApplication::focusWidget(), inputs);
    ASSERT_NE(first, nullptr) << "no focus at open";
    if (!expected.firstField.isEmpty()) {
        EXPECT_EQ(first->objectName(), expected.firstField) << Name(first).toStdString();
    } else {
        for (QWidget* other : inputs)
            EXPECT_FALSE(Before(Place(other, &dialog), Place(first, &dialog)))
                << "the focus opens on " << Name(first).toStdString() << ", after " << Name(other).toStdString();
    }

    // Return presses the dialog's default button (a focused push button
    // presses itself, so this is read with the focus in the first field).
    QPushButton* returnButton = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible())
            returnButton = button;
    if (!qobject_cast<QPushButton*>(first)) {
        EXPECT_EQ(returnButton ? Plain(returnButton->text()) : QString(), expected.returnButton)
            << "Return presses " << Name(returnButton).toStdString();
    }

    // Tab walks every input in the visual order and comes round.
    std::vector<QWidget*> visited{first};
    for (size_t step = 0; step < 3 * inputs.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = InputOf(QApplication::focusWidget(), inputs);
        if (now == first)
            break;
        if (now == visited.back())
            continue; // the next section of a time field
        if (std::find(visited.begin(), visited.end(), now) != visited.end()) {
            ADD_FAILURE() << "Tab returns to " << Name(now).toStdString() << " before the first field";
            break;
        }
        visited.push_back(now);
    }
    std::string order;
    for (QWidget* w : visited)
        order += "\n  " + Name(w).toStdString();
    for (size_t i = 1; i < visited.size(); ++i)
        EXPECT_FALSE(Before(Place(visited[i], &dialog), Place(visited[i - 1], &dialog)))
            << "Tab goes back from " << Name(visited[i - 1]).toStdString() << " to " << Name(visited[i]).toStdString()
            << "; the order:" << order;
    // A "..." button chooses the value of the field to its left: Tab goes
    // from the field straight to it (the column rule above lets a button at
    // the row's far end come later).
    for (size_t i = 0; i < visited.size(); ++i) {
        const auto* button = qobject_cast<QPushButton*>(visited[i]);
        if (!button || Plain(button->text()) != QStringLiteral("..."))
            continue;
        const QRect place = Place(button, &dialog);
        QWidget* field = nullptr;
        for (QWidget* input : inputs) {
            const QRect other = Place(input, &dialog);
            const bool sameRow = place.center().y() >= other.top() && place.center().y() <= other.bottom();
            if (input != button && sameRow && other.right() < place.left() &&
                (!field || other.right() > Place(field, &dialog).right()))
                field = input;
        }
        QWidget* before = i > 0 ? visited[i - 1] : nullptr;
        if (field) {
            EXPECT_EQ(before, field) << "Tab reaches " << Name(button).toStdString() << " from "
                                     << Name(before).toStdString() << ", not from its field "
                                     << Name(field).toStdString() << "; the order:" << order;
        }
    }
    // Of a group of radio buttons Tab reaches one; the arrows move within it.
    const auto reached = [&](QWidget* input) {
        const auto* radio = qobject_cast<QRadioButton*>(input);
        return std::any_of(visited.begin(), visited.end(), [&](QWidget* w) {
            const auto* other = qobject_cast<QRadioButton*>(w);
            return w == input || (radio && other && radio->autoExclusive() && other->autoExclusive() &&
                                  other->parentWidget() == radio->parentWidget());
        });
    };
    for (QWidget* input : inputs)
        EXPECT_TRUE(reached(input)) << "Tab never reaches " << Name(input).toStdString();

    // The mnemonics of the visible controls, each once.
    std::map<QChar, QString> owners;
    const auto claim = [&](const QString& text) {
        const QChar key = Mnemonic(text);
        if (key.isNull())
            return;
        const auto [place, fresh] = owners.emplace(key, text);
        EXPECT_TRUE(fresh) << "Alt+" << QString(key).toStdString() << " is both \"" << place->second.toStdString()
                           << "\" and \"" << text.toStdString() << "\"";
    };
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&dialog))
            continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            claim(button->text());
        else if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy())
            claim(label->text());
        else if (const auto* group = qobject_cast<const QGroupBox*>(widget); group && group->isCheckable())
            claim(group->title());
        else if (const auto* tabs = qobject_cast<const QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                claim(tabs->tabText(i));
    }

    // Escape cancels.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(closed()) << "Escape leaves the dialog open";
}

} // namespace

void ExpectKeyboardDrivable(QDialog& dialog, const SKeyboardExpectations& expected)
{
    SCOPED_TRACE(dialog.windowTitle().toStdString() + " (" + dialog.metaObject()->className() + ")");
    CheckKeyboard(dialog, expected, [&dialog] { return !dialog.isVisible(); });
}

void ExpectKeyboardDrivable(QWidget& form, const SKeyboardExpectations& expected, const std::function<bool()>& closed)
{
    SCOPED_TRACE(form.metaObject()->className());
    CheckKeyboard(form, expected, closed);
}

void ExpectKeyboardDrivable(const std::vector<SKeyboardCase>& cases)
{
    for (const SKeyboardCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> dialog = c.open();
        ExpectKeyboardDrivable(*dialog, c.expected);
    }
}
