/*
 * Shows the alarm window, flashes its picture, loops the sound and holds the volumes at their
 * maximum until it is closed. OnInitDialog starts all of this and OnDestroy undoes it. Closing
 * leads through OnOK, which calls OnDestroy and then just hides the window, so OnDestroy runs
 * again in the destructor. The dropped volume objects and m_bSoundPlaying keep that second run
 * from touching the volumes or the sound again.
 */
#include "viewer/Alarm.h"

#include "framework/WindowTimers.h"
#include "platform/DataRoot.h"
#include "viewcore/alarm/VolumeOut.h"
#include "viewer/ViewerBitmaps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QSoundEffect>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr unsigned kFlashTimer = 6;
constexpr unsigned kFlashInterval = 1000;
constexpr int kSoundLoadWait = 2000;

} // namespace

CAlarm::CAlarm(QWidget* parent)
    : QDialog(parent)
    , m_picture(new QLabel(this))
    , m_sound(new QSoundEffect(this))
    , m_timers(new CWindowTimers(this, [this](unsigned id) { OnTimer(id); }))
    , m_masterVolume(std::make_unique<CVolumeOutMaster>())
    , m_waveVolume(std::make_unique<CVolumeOutWave>())
{
    setObjectName(QStringLiteral("alarmWindow"));
    setWindowTitle(QStringLiteral("Incomming Video Alarm"));
    setModal(false);
    m_picture->setObjectName(QStringLiteral("control%1").arg(IDC_ALARM_PICTURE));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setPixmap(LoadViewerBitmap(IDB_ALARM_1));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addWidget(buttons);
}

CAlarm::~CAlarm()
{
    // Done here while m_sound still exists: as a child of the dialog it is deleted later, in the
    // base class's destructor.
    OnDestroy();
}

void CAlarm::Create()
{
    OnInitDialog();
    show();
}

bool CAlarm::TimerRunning() const
{
    return m_timers->IsRunning(kFlashTimer);
}

QString CAlarm::SoundSource()
{
    const QString file = QString::fromStdString(ProgramFolder()) + QStringLiteral("/prio6.wav");
    return QFileInfo::exists(file) ? QUrl::fromLocalFile(file).toString() : QStringLiteral("qrc:/sounds/prio6.wav");
}

void CAlarm::OnInitDialog()
{
    m_timers->SetTimer(kFlashTimer, kFlashInterval);
    RaiseVolume(m_waveVolume.get(), m_savedWave);
    RaiseVolume(m_masterVolume.get(), m_savedMaster);
    m_sound->setSource(QUrl(SoundSource()));
    m_sound->setLoopCount(QSoundEffect::Infinite);
    m_sound->play();
    m_bSoundPlaying = true;
}

void CAlarm::OnTimer(unsigned id)
{
    if (id != kFlashTimer)
        return;
    m_pictureState = m_pictureState == 1 ? 2 : 1;
    m_picture->setPixmap(LoadViewerBitmap(m_pictureState == 1 ? IDB_ALARM_1 : IDB_ALARM_2));
}

void CAlarm::OnOK()
{
    OnDestroy();
    hide();
}

void CAlarm::OnDestroy()
{
    // Qt Multimedia's sample cache must not be left loading: at the end of
    // the program its destructor would wait for the loader, which waits for
    // the cache.
    QDeadlineTimer loading(kSoundLoadWait);
    // Handling events lets the loading go on; the wait gives up after about 2000 milliseconds even
    // if the sound is still loading.
    while (m_sound->status() == QSoundEffect::Loading && !loading.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    RestoreVolume(m_waveVolume, m_savedWave);
    RestoreVolume(m_masterVolume, m_savedMaster);
    m_timers->KillTimer(kFlashTimer);
    if (m_bSoundPlaying) {
        m_sound->stop();
        m_bSoundPlaying = false;
    }
}

void CAlarm::RaiseVolume(IVolume* volume, int& saved)
{
    if (!volume)
        return;
    // -1 stands for nothing saved. A second raise keeps the first value, since by then the volume
    // has already been turned up.
    if (saved == -1)
        saved = volume->GetVolume();
    volume->SetVolume(volume->GetMaximum());
}

void CAlarm::RestoreVolume(std::unique_ptr<IVolume>& volume, int& saved)
{
    if (!volume)
        return;
    if (saved != -1)
        volume->SetVolume(saved);
    // Dropping the object makes a repeated call return at the null test, so a volume the user has
    // set since is left alone.
    saved = -1;
    volume.reset();
}
