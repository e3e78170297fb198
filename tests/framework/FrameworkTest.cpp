/*
 * Exercises five small framework pieces: the string table, text conversion, message boxes, command
 * routing and timers. The first two are plain lookups and conversions, while the message boxes get
 * their answers from a script, so no user is needed. Routing is tested with two command maps and
 * real actions, where handlers record their names in order. The timer test has to run the event
 * loop through qWait, as timeouts are delivered there.
 */
#include "framework/CommandRouting.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "framework/WindowTimers.h"
#include "support_gui/ScriptedMessageBoxes.h"

#include <QAction>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

TEST(StringTable, HoldsTheProgramsTexts)
{
    EXPECT_EQ(LoadString(IDS_INCORRECT_USER), "Incorrect User Name or Password. Please try again.");
    EXPECT_EQ(LoadString(IDS_INCORRECT_USER_CAPTION), "Incorrect User Or Password");
    EXPECT_EQ(LoadString(IDS_OPT_PARAM_FILE), "/ParamFile:");
    EXPECT_EQ(LoadString(IDS_OPT_LIMIT_CAM_VIEW), "/LimitCamView:");
    EXPECT_EQ(LoadString(IDS_APP_NAME), "KelmView");
    // An id without a text gives an empty string, not an error.
    EXPECT_EQ(LoadString(1), "");
}

TEST(TextCodec, ConvertsWindows1252)
{
    // The bytes 0x80, 0x93 and 0x94 are where Windows-1252 differs from Latin-1. A Latin-1
    // conversion would still get 0xE9 right but miss the euro sign and the curly quotes.
    const std::string bytes = "Caf\xE9 \x80 \x93x\x94";
    const QString text = FromCore(bytes);
    EXPECT_EQ(text, QString::fromUtf8("Café € “x”"));
    EXPECT_EQ(ToCore(text), bytes);
    // A character with no Windows-1252 byte becomes a question mark, so going through ToCore can
    // lose text.
    EXPECT_EQ(ToCore(QString::fromUtf8("漢")), "?");
}

TEST(MessageBox, GoesThroughTheInstalledPresenterWithStringIds)
{
    CScriptedMessageBoxes boxes;
    // One answer is scripted for the first box; the second, with only an Ok button, returns IDOK
    // without one.
    boxes.Answer(IDNO);
    EXPECT_EQ(ShowMessageBox(nullptr, IDS_INCORRECT_USER, IDS_INCORRECT_USER_CAPTION, MessageButtons::YesNo,
                             MessageIcon::Warning),
              IDNO);
    EXPECT_EQ(ShowMessageBox(nullptr, QStringLiteral("literal"), QString(), MessageButtons::Ok, MessageIcon::None),
              IDOK);
    // Stops the test here on a wrong count, because the lines below index both entries.
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].textId, unsigned(IDS_INCORRECT_USER));
    EXPECT_EQ(boxes.Shown()[0].text, "Incorrect User Name or Password. Please try again.");
    EXPECT_EQ(boxes.Shown()[0].caption, "Incorrect User Or Password");
    EXPECT_EQ(boxes.Shown()[0].icon, MessageIcon::Warning);
    EXPECT_EQ(boxes.Shown()[1].caption, "KelmView") << "the application's name is the default caption";
}

TEST(CommandRouting, FirstHandlerOnTheRouteRunsAndUnhandledIsDisabled)
{
    CCommandMap view;
    CCommandMap frame;
    std::vector<std::string> ran;
    view.On(1, [&] { ran.push_back("view"); });
    frame.On(1, [&] { ran.push_back("frame"); });
    // Command 2 has both a handler and an update rule; the rule's check mark must reach the bound
    // action.
    frame.On(
        2, [&] { ran.push_back("frame2"); }, [](CCmdUI& state) { state.SetCheck(true); });
    frame.OnUpdate(3, [](CCmdUI& state) { state.Enable(false); });
    view.On(3, [&] { ran.push_back("view3"); });
    bool viewInstalled = true;
    QObject owner;
    // The lambda reads viewInstalled by reference, so changing the flag later changes the route
    // without a new router. The view comes before the frame and therefore wins command 1.
    CCommandRouter router(&owner, [&] {
        std::vector<const CCommandMap*> route;
        if (viewInstalled)
            route.push_back(&view);
        route.push_back(&frame);
        return route;
    });
    QAction one;
    QAction two;
    QAction three;
    QAction nobody;
    router.Bind(&one, 1);
    router.Bind(&two, 2);
    router.Bind(&three, 3);
    router.Bind(&nobody, 99);
    router.UpdateCommands();
    // Command 1 has no update rule; having a handler on the route is enough to enable it.
    EXPECT_TRUE(one.isEnabled());
    EXPECT_TRUE(two.isEnabled());
    EXPECT_TRUE(two.isChecked());
    EXPECT_FALSE(three.isEnabled()) << "the frame's rule decides although the view handles it";
    EXPECT_FALSE(nobody.isEnabled());

    one.trigger();
    // This action is disabled, so "view3" never enters ran. With the view then off the route,
    // command 1 falls to the frame, which gives "view", "frame".
    three.trigger();
    viewInstalled = false;
    one.trigger();
    EXPECT_EQ(ran, (std::vector<std::string>{"view", "frame"}));
}

TEST(WindowTimers, FireByIdUntilKilled)
{
    QObject window;
    std::vector<unsigned> fired;
    CWindowTimers timers(&window, [&](unsigned id) { fired.push_back(id); });
    timers.SetTimer(4, 10);
    EXPECT_TRUE(timers.IsRunning(4));
    QTest::qWait(100);
    // A 10 ms timer could fire about ten times in 100 ms; asking for two leaves room for a slow
    // machine.
    EXPECT_GE(fired.size(), 2u);
    EXPECT_TRUE(std::all_of(fired.begin(), fired.end(), [](unsigned id) { return id == 4; }));
    EXPECT_TRUE(timers.KillTimer(4));
    // The second kill finds no running timer and says so.
    EXPECT_FALSE(timers.KillTimer(4));
    const size_t count = fired.size();
    QTest::qWait(60);
    EXPECT_EQ(fired.size(), count);

    // Setting a running id again replaces its interval.
    timers.SetTimer(2, 1000);
    // At 1000 ms nothing would fire within the 80 ms wait, so a growing count shows that the 10 ms
    // interval took over.
    timers.SetTimer(2, 10);
    QTest::qWait(80);
    EXPECT_GT(fired.size(), count);
}
