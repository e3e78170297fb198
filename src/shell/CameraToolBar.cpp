/*
 * Fills the camera tool bar and keeps its list of camera names. Create must run before SetCameras
 * or Cameras, since it makes the combo box both use and sets the order for later insertions.
 */
#include "shell/CameraToolBar.h"

#include "framework/CommandIds.h"
#include "framework/TextCodec.h"
#include "shell/ToolBarParts.h"

#include <QComboBox>

namespace {

constexpr int kCameraComboWidth = 200;

} // namespace

CCameraToolBar::CCameraToolBar(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName("cameraToolBar");
    setWindowTitle(tr("Cameras"));
}

void CCameraToolBar::Create(CCommandRouter& router, bool sorted)
{
    m_sorted = sorted;
    for (unsigned command : {ID_INTERLACE, ID_FLIP_VIDEO, ID_SINGLE_CAM, ID_QUAD_CAM, ID_NINE_CAM, ID_TWELVE_CAM})
        AddCommandButton(this, router, command);
    addSeparator();
    m_cameras = AddCommandCombo(this, router, ID_CAMERA_COMBO, kCameraComboWidth);
}

void CCameraToolBar::SetCameras(const std::vector<std::string>& names)
{
    m_cameras->clear();
    for (const std::string& name : names) {
        const QString text = FromCore(name);
        // Starts at the end and moves up past greater names. When sorted, "Gate", "door", "Door"
        // end as door, Door, Gate; unsorted, they stay as given.
        int at = m_cameras->count();
        // Like a sorted list box: without regard to case, after its equals.
        if (m_sorted)
            while (at > 0 && QString::compare(m_cameras->itemText(at - 1), text, Qt::CaseInsensitive) > 0)
                --at;
        // The original bytes go in as item data, so Cameras returns them unchanged instead of
        // converting the shown text back.
        m_cameras->insertItem(at, text, QByteArray::fromStdString(name));
    }
}

std::vector<std::string> CCameraToolBar::Cameras() const
{
    std::vector<std::string> names;
    for (int i = 0; i < m_cameras->count(); ++i)
        names.push_back(m_cameras->itemData(i).toByteArray().toStdString());
    return names;
}
