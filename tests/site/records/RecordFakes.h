/*
 * Replaces the screens and the site model with fakes that install themselves as the current
 * instance when constructed and install null when destroyed. Each wait or progress window handed
 * out is a small object holding a reference to the fake, so it must not outlive it. What the code
 * under test shows, counts or cancels ends up in public fields, which tests read and set directly.
 */
#pragma once

#include "site/records/RecordScreens.h"
#include "site/comms/UnitProcessorProvider.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The screens and the site model as the unit data records see them, for the
// life of the object.
class FakeScreens : public IRecordScreens {
public:
    FakeScreens() { IRecordScreens::Install(this); }
    ~FakeScreens() override { IRecordScreens::Install(nullptr); }

    struct Wait : IPleaseWait {
        explicit Wait(FakeScreens& owner)
            : screens(owner)
        {
            // The destructor takes this back, so open is 0 exactly when each wait handed out has
            // been released.
            ++screens.open;
        }
        ~Wait() override { --screens.open; }
        FakeScreens& screens;
    };

    struct Progress : ISearchProgress {
        explicit Progress(FakeScreens& owner)
            : screens(owner)
        {
        }
        void SetTotal(int total) override { screens.totals.push_back(total); }
        void SetProgress(int searched, int found) override
        {
            screens.progress.push_back({searched, found});
            // The frame is stored before the check, so with cancelAfter 2 the second frame sets
            // cancelled; 0 never cancels.
            if (screens.cancelAfter > 0 && static_cast<int>(screens.progress.size()) >= screens.cancelAfter)
                screens.cancelled = true;
        }
        bool IsCancelled() const override { return screens.cancelled; }
        FakeScreens& screens;
    };

    std::unique_ptr<IPleaseWait> ShowPleaseWait(QWidget* parent, const std::string& text,
                                                const std::string& caption) override
    {
        // Several threads may ask for a wait at once, so the list is locked; open is atomic
        // because waits are released without the lock.
        std::lock_guard<std::mutex> lock(mutex);
        waits.push_back({parent, text, caption});
        return std::make_unique<Wait>(*this);
    }
    std::unique_ptr<ISearchProgress> ShowSearchProgress(QWidget*) override
    {
        ++searches;
        return std::make_unique<Progress>(*this);
    }

    struct Shown {
        QWidget* parent;
        std::string text;
        std::string caption;
    };
    std::mutex mutex;
    std::vector<Shown> waits;
    std::atomic<int> open{0};
    int searches = 0;
    std::vector<int> totals;
    std::vector<std::pair<int, int>> progress;
    int cancelAfter = 0; // Cancel once this many progress frames came
    bool cancelled = false;
};

class FakeProvider : public IUnitProcessorProvider {
public:
    FakeProvider() { IUnitProcessorProvider::Install(this); }
    ~FakeProvider() override { IUnitProcessorProvider::Install(nullptr); }

    // Other units get null, which lets tests cover a unit without a client.
    CCommandProcessor* GetCommandProcessor(int unitIndex) override { return unitIndex == 0 ? processor : nullptr; }
    int GetSystemMode(int) override { return mode; }

    CCommandProcessor* processor = nullptr;
    int mode = 3;
};

// A window the fakes only compare, never look into.
inline QWidget* SomeWindow()
{
    static int marker = 0;
    return reinterpret_cast<QWidget*>(&marker);
}
