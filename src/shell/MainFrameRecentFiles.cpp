// The File menu's recent files: sixteen places after Recent File, the
// files the main view opened or saved, most recent first; choosing one
// opens it in the main view.
#include "shell/MainFrame.h"

#include "framework/CommandIds.h"
#include "framework/CommandRouting.h"
#include "framework/TextCodec.h"
#include "shell/MainViewInterface.h"
#include "site/settings/Registry.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

constexpr int kShownPathWidth = 50; // characters, the rest elided in the middle

// Finds a place's action by its object name, "command" plus the command id, which is the name
// BuildRecentFileMenu gives the places after the first. Null when the frame has no such child.
QAction* RecentFileAction(const QWidget* frame, size_t index)
{
    return frame->findChild<QAction*>(QStringLiteral("command%1").arg(ID_FILE_MRU_FIRST + index));
}

// "&1 path" to "1&0 path", then the number without a mnemonic; the path's
// own ampersands shown as they are.
QString RecentFileText(size_t index, const std::string& path)
{
    const size_t number = index + 1;
    QString label = number < 10    ? QStringLiteral("&%1").arg(number)
                    : number == 10 ? QStringLiteral("1&0")
                                   : QString::number(number);
    QString shown = PathText(path);
    // A path of 60 characters becomes its first 23, three dots and its last 24, which makes 50.
    // This runs before the ampersands are doubled, so no doubled pair can be cut in half.
    if (shown.size() > kShownPathWidth)
        shown = shown.left(kShownPathWidth / 2 - 2) + QStringLiteral("...") + shown.right(kShownPathWidth / 2 - 1);
    return label + QLatin1Char(' ') + shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

// A path already listed moves to the front: adding C to A, B, C gives C, A, B. The match is exact,
// so another spelling of the same file takes a place of its own. The argument must not refer to an
// element of m_recentFiles, because the erase shifts the elements before the path is inserted.
void CMainFrame::AddToRecentFileList(const std::string& path)
{
    if (path.empty())
        return;
    std::erase(m_recentFiles, path);
    m_recentFiles.insert(m_recentFiles.begin(), path);
    if (m_recentFiles.size() > CRegistry::kRecentFileCount)
        m_recentFiles.resize(CRegistry::kRecentFileCount);
    CRegistry().WriteRecentFiles(m_recentFiles);
}

void CMainFrame::RemoveFromRecentFileList(const std::string& path)
{
    // The registry is written only when the path was in the list.
    if (std::erase(m_recentFiles, path) > 0)
        CRegistry().WriteRecentFiles(m_recentFiles);
}

void CMainFrame::BuildRecentFileMenu(QMenu* fileMenu)
{
    CRegistry().ReadRecentFiles(m_recentFiles);
    QAction* first = RecentFileAction(this, 0);
    QAction* after = nullptr;
    const QList<QAction*> actions = fileMenu->actions();
    if (const qsizetype at = actions.indexOf(first); at >= 0 && at + 1 < actions.size())
        after = actions[at + 1];
    // Place 0 already has its action, so only the others are made. Each goes in before the same
    // following action, which keeps them in ascending order; a null one appends them to the end of
    // the menu.
    for (size_t index = 1; index < CRegistry::kRecentFileCount; ++index) {
        auto* action = new QAction(fileMenu);
        action->setObjectName(QStringLiteral("command%1").arg(ID_FILE_MRU_FIRST + index));
        action->setVisible(false);
        fileMenu->insertAction(after, action);
        m_router->Bind(action, unsigned(ID_FILE_MRU_FIRST + index));
    }
    for (size_t index = 0; index < CRegistry::kRecentFileCount; ++index) {
        const unsigned id = unsigned(ID_FILE_MRU_FIRST + index);
        // Only the main view opens files.
        m_commands.On(
            id,
            [this, index] {
                IMainView* view = MainView();
                if (index >= m_recentFiles.size() || !view || dynamic_cast<IMainView*>(ActiveView()) != view)
                    return;
                // A copy, since both calls below erase from m_recentFiles and a reference into it
                // would not survive that.
                const std::string path = m_recentFiles[index];
                if (view->OpenDocumentFile(path))
                    AddToRecentFileList(path);
                else
                    RemoveFromRecentFileList(path);
            },
            [this, index](CCmdUI& state) {
                state.Enable(MainView() && dynamic_cast<IMainView*>(ActiveView()) == MainView() &&
                             index < m_recentFiles.size());
            });
    }
    connect(fileMenu, &QMenu::aboutToShow, this, &CMainFrame::ShowRecentFiles);
    ShowRecentFiles();
}

void CMainFrame::ShowRecentFiles()
{
    const std::vector<std::string>& files = m_recentFiles;
    for (size_t index = 0; index < CRegistry::kRecentFileCount; ++index) {
        QAction* action = RecentFileAction(this, index);
        if (!action)
            continue;
        if (index < files.size())
            action->setText(RecentFileText(index, files[index]));
        else if (index == 0)
            action->setText(tr("Recent File"));
        // Place 0 stays visible with an empty list and shows the placeholder; the enable rule
        // above keeps it from being chosen.
        action->setVisible(index == 0 || index < files.size());
    }
    m_router->UpdateCommands();
}
