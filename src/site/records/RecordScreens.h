#pragma once

#include <memory>
#include <string>

// A window of the screens. The records never look into it: they only hand
// it back to the screens as the parent of a dialog, and tell a given parent
// from none.
class QWidget;

// The please-wait dialog around one day's fetch: shown, painted at once and
// modeless while the object lives; closed when it goes.
class IPleaseWait {
public:
    virtual ~IPleaseWait() = default;
};

// The transaction-search progress dialog while a search runs; closed when
// the object goes.
class ISearchProgress {
public:
    virtual ~ISearchProgress() = default;
    virtual void SetTotal(int total) = 0;
    virtual void SetProgress(int searched, int found) = 0;
    // Set once the operator pressed Cancel.
    virtual bool IsCancelled() const = 0;
};

// What the unit data records need of the screens. The screens install the
// real one at start-up; tests install fakes. Without one, fetches and
// searches run without a dialog.
class IRecordScreens {
public:
    virtual ~IRecordScreens() = default;
    // A null parent puts the dialog over the main window. Null when the
    // dialog could not be made; the fetch then runs without it.
    virtual std::unique_ptr<IPleaseWait> ShowPleaseWait(QWidget* parent, const std::string& text,
                                                        const std::string& caption) = 0;
    virtual std::unique_ptr<ISearchProgress> ShowSearchProgress(QWidget* parent) = 0;

    static IRecordScreens* Current();
    static void Install(IRecordScreens* screens);

    // The please-wait dialog through the screens in force, or null.
    static std::unique_ptr<IPleaseWait> PleaseWait(QWidget* parent, const std::string& text);
};
