// The File menu's recent files: the files the main view opened or saved,
// most recent first, kept across runs; choosing one opens it.
#include "FrameFixture.h"

#include "framework/CommandIds.h"
#include "site/settings/Registry.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <fstream>

namespace {

class MainFrameRecentFilesTest : public FrameFixture {
protected:
    QAction* RecentAction(size_t index) const
    {
        return m_frame->findChild<QAction*>(QStringLiteral("command%1").arg(ID_FILE_MRU_FIRST + index));
    }

    // The visible recent-file entries as the File menu shows them.
    QStringList Shown() const
    {
        auto* file = m_frame->menuBar()->actions().front()->menu();
        emit file->aboutToShow();
        QStringList texts;
        for (size_t index = 0; index < CRegistry::kRecentFileCount; ++index)
            if (QAction* action = RecentAction(index); action && action->isVisible())
                texts << action->text() + (action->isEnabled() ? "" : " (disabled)");
        return texts;
    }

    std::string MakeFile(const std::string& name)
    {
        const std::string path = m_home.File(name);
        std::ofstream(path) << "x";
        return path;
    }
};

} // namespace

TEST_F(MainFrameRecentFilesTest, OpenedAndSavedFilesAreListedKeptAndReopened)
{
    StartFrame();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Shown(), QStringList{"Recent File (disabled)"});

    const std::string first = MakeFile("first.mwf");
    const std::string second = MakeFile("a&b.jpg");
    m_frame->AddToRecentFileList(first);
    m_frame->AddToRecentFileList(second);
    m_frame->AddToRecentFileList(first);
    EXPECT_EQ(Shown(), (QStringList{"&1 " + QString::fromStdString(first),
                                    "&2 " + QString::fromStdString(m_home.File("a&&b.jpg"))}));

    // Choosing the second opens it in the main view and puts it first.
    RecentAction(1)->trigger();
    ASSERT_EQ(m_main->OpenedFiles(), std::vector<std::string>{second});
    EXPECT_EQ(m_frame->RecentFiles(), (std::vector<std::string>{second, first}));

    // The list outlives the frame; a file that no longer opens leaves it.
    m_frame.reset();
    std::filesystem::remove(second);
    StartFrame();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(m_frame->RecentFiles(), (std::vector<std::string>{second, first}));
    RecentAction(0)->trigger();
    EXPECT_EQ(m_main->OpenedFiles(), std::vector<std::string>{second});
    EXPECT_EQ(m_frame->RecentFiles(), std::vector<std::string>{first});

    // Sixteen at most, and none opens from another form.
    for (int n = 0; n < 20; ++n)
        m_frame->AddToRecentFileList(MakeFile("f" + std::to_string(n)));
    EXPECT_EQ(m_frame->RecentFiles().size(), CRegistry::kRecentFileCount);
    EXPECT_EQ(Shown().size(), 16);
    EXPECT_TRUE(Shown()[9].startsWith("1&0 "));
    m_frame->PushView(new CKVFormView(IDD_SITE_LIST), IDD_SITE_LIST, false);
    EXPECT_TRUE(Shown()[0].endsWith("(disabled)"));
}
