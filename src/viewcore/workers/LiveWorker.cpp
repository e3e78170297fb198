/*
 * Runs the live image loop of a CLiveSession: Start builds the per-unit tables and sets up the
 * frame, Pass handles one cell at a time, and Finish reports why the loop ended. Within a pass,
 * ChooseCell settles the camera, Fetch fills the kept file buffer, the session's decoder turns
 * that into the kept frame, and the session delivers it. NoteFetch and TellRefusal remember per
 * unit and per camera what has been logged, so a lasting fault is logged once. The tables that
 * unit numbers index are sized in Start, so Start has to come before the first Pass.
 */
#include "viewcore/workers/LiveWorker.h"

#include "platform/MessagePump.h"
#include "platform/Tick.h"
#include "protocol/CommandProcessor.h"
#include "protocol/ReplyBound.h"
#include "protocol/UnitDirectory.h"
#include "protocol/ViewLayout.h"
#include "platform/AppLog.h"
#include "site/model/CameraCaption.h"
#include "site/comms/Comms.h"
#include "site/comms/ReconnectOptions.h"
#include "site/records/IndividualAccContData.h"
#include "site/records/IndividualRegData.h"
#include "site/settings/OptionNumber.h"
#include "site/model/SystemData.h"
#include "viewcore/workers/CameraLayouts.h"
#include "viewcore/workers/LiveSession.h"
#include "viewcore/workers/MainViewFrame.h"

#include <algorithm>

namespace {

constexpr int kFtpSizeHint = 100000;
constexpr const char* kOverlaySeparator = "===================";

// A watched record's camera must exist on its unit.
bool CameraExists(CSystemData& system, int unit, int number)
{
    // The number packs card, channel and camera as decimal digits: 123 is card 1, channel 2,
    // camera 3, and passes when that channel has at least three cameras. A last digit of 0 names
    // no camera.
    const int camera = number % 10;
    return camera >= 1 && system.GetCameraCount(unit, number / 100, number / 10 % 10) >= camera;
}

unsigned ModeOfView(const std::string& view)
{
    if (view == "4")
        return kViewCommandFourPanes;
    if (view == "9")
        return kViewCommandNinePanes;
    if (view == "12")
        return kViewCommandTwelvePanes;
    return kViewCommandSinglePane;
}

} // namespace

// An empty clock falls back to GetTickCount, so Now can call m_clock without a check.
CLiveWorker::CLiveWorker(CLiveSession& session, SLiveStartOptions options, Clock clock)
    : m_session(session)
    , m_options(std::move(options))
    , m_clock(clock ? std::move(clock) : Clock(GetTickCount))
{
}

CLiveWorker::~CLiveWorker() = default;

uint32_t CLiveWorker::Now() const
{
    return m_clock();
}

void CLiveWorker::Run()
{
    // Finish runs after the loop however it ended, even when the run event was already reset and
    // no pass took place.
    Start();
    while (m_session.RunEvent().IsSet())
        if (!Pass())
            break;
    Finish();
}

void CLiveWorker::Start()
{
    CSystemData* system = m_session.System();
    IMainViewFrame& frame = m_session.Frame();
    const int units = system ? system->GetUnitCount() : 0;
    // Without a system there are no units and the tables stay empty; HasWatched and the range
    // checks in Pass and NoteFetch then turn every unit number away.
    m_watched.assign(static_cast<size_t>(units), {});
    for (int unit = 0; unit < units; ++unit) {
        auto watch = [&](std::shared_ptr<CTransactionRecord> record, bool enabled, int camera, int kind) {
            if (!record || !enabled || !CameraExists(*system, unit, camera))
                return;
            m_watched[size_t(unit)].push_back({record, camera, kind});
            // Several records may watch one camera. They share a single store, so their
            // transactions end up in one overlay in order of arrival.
            if (!Store(unit, camera))
                m_stores.push_back({unit, camera, {}});
        };
        for (int n = 1; n <= system->GetRegisterCount(unit); ++n) {
            if (std::shared_ptr<CIndividualRegData> reg = system->GetRegister(unit, n)) {
                SRegisterSettings settings;
                reg->GetSettings(settings);
                watch(reg, settings.enabled, static_cast<int>(settings.camera), 0);
            }
        }
        for (int n = 1; n <= system->GetAccessControllerCount(unit); ++n) {
            if (std::shared_ptr<CIndividualAccContData> controller = system->GetAccessController(unit, n)) {
                SAccessControlSettings settings;
                controller->GetSettings(settings);
                watch(controller, settings.enabled, settings.camera, 1);
            }
        }
    }

    const int totalCameras = system ? system->GetTotalCameraCount() : 0;
    frame.SetCameraLayoutState(true, totalCameras);
    frame.SetImageSettingsAvailable(true);

    // Applied before the display mode is read below, so that m_lastMode already holds the mode
    // asked for.
    if (m_options.unattended) {
        if (!m_options.camera.empty())
            frame.SelectCamera(m_options.camera);
        if (!m_options.view.empty())
            frame.SetDisplayMode(ModeOfView(m_options.view));
    }

    m_lastMode = frame.DisplayMode();
    // Minus one means no cell visited yet; ChooseCell then begins at cell 0.
    m_cell = -1;
    m_session.Begin();
    uint32_t code = 0;
    std::string name;
    // The selection made here is what ChooseCell reads back by name in single-camera mode. If the
    // code or its name cannot be found, the frame's selection stays as it was.
    if (system && m_session.CellCode(0, 0, code) &&
        system->GetCameraNameByNumber(CodeUnit(code), CodeNumber(code), name))
        frame.SelectCamera(name);

    // The start value stands for nothing sent yet, so the first visit to a unit finds a difference
    // and sends the level.
    m_levelSent.assign(static_cast<size_t>(units), kNoLevelSent);
    m_overdueSince.assign(static_cast<size_t>(units), std::nullopt);
    m_timeLimited = ParseReconnect(frame.ReconnectOption());
    // Seconds become milliseconds: 600 gives 600000. Zero or a negative number gives 0, which Pass
    // takes as no limit.
    m_maxConnMs = static_cast<uint32_t>(std::max(0, OptionNumber(frame.MaxConnTimeOption()))) * 1000u;
    m_start = Now();
    frame.SetImageState(true, -1);
}

void CLiveWorker::Finish()
{
    IMainViewFrame& frame = m_session.Frame();
    // At most one of the two flags is set, since Pass returns on a lost link before it looks at
    // the time. With neither, the loop ended by the run event or because ChooseCell found no
    // usable camera.
    if (m_session.End(m_timeUp ? kButtonsTimeUp : m_linkLost ? kButtonsLinkLost : kButtonsOnly))
        frame.SetImageState(true, -1);
    CSystemData* system = m_session.System();
    frame.SetCameraLayoutState(false, system ? system->GetTotalCameraCount() : 0);
    frame.SetImageSettingsAvailable(false);
}

bool CLiveWorker::Pass()
{
    const unsigned mode = m_session.Frame().DisplayMode();
    // A new layout starts over at its first cell; the old index might lie beyond the new layout's
    // last one.
    if (mode != m_lastMode) {
        m_lastMode = mode;
        m_cell = -1;
    }
    int unit = 0, card = 0, channel = 0, camera = 0;
    if (!ChooseCell(mode, unit, card, channel, camera))
        return false;
    const int number = card * 100 + channel * 10 + camera;
    CSystemData* system = m_session.System();

    const int level = m_session.TransmitLevel();
    // The level is compared for the unit of the current cell only, so a change made during the
    // session is noticed for a unit when one of its cells is next visited.
    if (system && unit >= 0 && static_cast<size_t>(unit) < m_levelSent.size() && m_levelSent[size_t(unit)] != level) {
        system->SetTransmitSize(level);
        m_levelSent[size_t(unit)] = level;
    }

    std::vector<std::string>& lines = m_lines;
    lines.clear();
    const bool single = LayoutFromCommand(static_cast<int>(mode)) == 0;
    const bool fetchLive = m_session.FetchLive();
    // Gathered ahead of the fetch, so the lines are ready when the picture's text is set. In
    // layouts of several cells the lines stay empty.
    if (single && fetchLive)
        GatherTransactions(unit, number, lines);

    // ChooseCell leaves the camera at 0 when the layout's cell has no code.
    if (camera == 0) {
        ShowEmptyCell(mode);
    } else if (fetchLive && system) {
        std::string file;
        system->GetCameraImageFile(unit, card, channel, camera, file);
        const std::string folder = system->IsWindowsCE(unit) ? "\\Live" : "/home/ftp/kelm/live";
        // The separator follows the folder's first character, giving \Live\name on Windows CE and
        // /home/ftp/kelm/live/name elsewhere.
        const std::string path = folder + (folder[0] == '/' ? '/' : '\\') + file;
        bool shown = false;
        const uint32_t asked = Now();
        bool linkDown = false;
        // A file of no length counts as not fetched, so it also reaches NoteFetch as a failure.
        const bool fetched = Fetch(unit, path, m_linkLost, linkDown) && m_file.Length() > 0;
        NoteFetch(unit, number, fetched, asked);
        if (fetched) {
            std::string caption;
            system->GetCameraCaption(unit, card, channel, camera, caption);
            m_header1 = SMWHeader();
            m_header2 = SMWHeader();
            m_header1.caption = m_header2.caption = caption;
            m_header1.dataLength = m_file.Length() + kLiveBitmapHeaders;
            // Rounded up to whole kilobytes: 1025 bytes with the headers give (1025 + 1023) / 1024
            // = 2.
            m_session.SetImageKB(static_cast<int>((m_file.Length() + kLiveBitmapHeaders + 1023) / 1024));
            // The layout first: a still is decoded at the size its cell needs.
            m_frame.viewMode = static_cast<int>(mode);
            const bool decoded =
                m_session.Decoder().Decode(m_session.UnitInfo(unit), m_session.Frame().Interlace(), m_file.Data(),
                                           m_file.Length(), m_header1, m_header2, m_frame);
            // Called after each decode, also a good one: an empty refusal is what clears the
            // camera's entry.
            TellRefusal(unit, card, channel, camera, m_session.Decoder().Refusal());
            // The event is asked again because a Stop may have come during the fetch or the
            // decoding; that picture is not delivered.
            if (decoded && m_session.RunEvent().IsSet()) {
                CDib& dib = m_frame.first;
                const CDateTime time = HeaderTime(m_header1);
                dib.Caption = CameraCaptionAt(caption, time);
                dib.CaptionFormat = caption;
                dib.Time = time;
                dib.Milliseconds = m_header1.milliseconds;
                dib.Camera = camera;
                dib.Blank = false;
                dib.ShowTextLines = HasWatched(unit, number);
                dib.SetTextLines(lines);
                m_frame.cell = std::max(m_cell, 0);
                // The picture's fields must all be set by now, as delivery exchanges the kept
                // frame with the view's.
                shown = m_session.Deliver(m_frame);
                if (shown && m_problemShown) {
                    m_session.ShowProblem("");
                    m_problemShown = false;
                }
            }
        }
        // A file that did not come or did not decode leaves the cell empty
        // rather than showing the last picture as this one. One that did not
        // come as the unit's link closed leaves every cell as it was: the
        // link is found lost a few passes on, and the pictures the unit sent
        // last stay on the screen rather than a blank for each pass between.
        if (!shown && !m_linkLost && !linkDown)
            ShowEmptyCell(mode);
        PumpMessages();
    }

    if (m_linkLost)
        return false;
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to 0x00000100
    // is 512 ms. The limit is tested once a pass, so a slow fetch can overrun it.
    if (m_timeLimited && m_maxConnMs > 0 && Now() - m_start > m_maxConnMs) {
        m_timeUp = true;
        return false;
    }
    return true;
}

// Returning false ends the worker. In a layout of several cells, a cell without a code returns
// true with the caller's zeros untouched, and Pass shows it empty.
bool CLiveWorker::ChooseCell(unsigned mode, int& unit, int& card, int& channel, int& camera)
{
    CSystemData* system = m_session.System();
    const int layout = LayoutFromCommand(static_cast<int>(mode));
    if (layout == 0) {
        std::string name;
        m_session.Frame().GetSelectedCamera(name);
        if (name.empty() || !system || !system->FindCamera(name, unit, card, channel, camera))
            return false;
        m_cell = 0;
        // The cell count differs from 1 on the first pass and after a layout of several cells, so
        // the layout is marked changed then even if the camera's name is the same.
        if (name != m_lastName || m_cells != 1) {
            m_session.MarkLayoutChanged();
            m_lastName = name;
            m_session.SetSingleCamera(CameraCode(unit, card, channel, camera));
        }
        m_cells = 1;
        return true;
    }
    const int cells = CamerasPerLayout(layout);
    // Goes round the cells: with four, 0, 1, 2, 3 and then 0 again.
    m_cell = m_cell < 0 ? 0 : (m_cell + 1) % cells;
    if (cells != m_cells)
        m_session.MarkLayoutChanged();
    m_cells = cells;
    // The cell's camera straight from its code: names need not be unique.
    uint32_t code = 0;
    if (m_session.CellCode(layout, m_cell, code)) {
        const int number = CodeNumber(code);
        unit = CodeUnit(code);
        card = number / 100;
        channel = number / 10 % 10;
        camera = number % 10;
        if (!system || card < 1 || channel < 1 || camera < 1 || unit >= system->GetUnitCount())
            return false;
    }
    return true;
}

// The pointer leads into m_stores and would dangle if that vector grew; entries are added only in
// Start, before any pass.
CLiveWorker::SCameraStore* CLiveWorker::Store(int unit, int cameraNumber)
{
    for (SCameraStore& store : m_stores)
        if (store.unit == unit && store.camera == cameraNumber)
            return &store;
    return nullptr;
}

bool CLiveWorker::HasWatched(int unit, int cameraNumber) const
{
    if (unit < 0 || static_cast<size_t>(unit) >= m_watched.size())
        return false;
    return std::any_of(m_watched[size_t(unit)].begin(), m_watched[size_t(unit)].end(),
                       [&](const SWatched& w) { return w.camera == cameraNumber; });
}

// Takes in new transactions, drops those shown long enough, then rebuilds the lists and overlay
// lines from what the store still holds. A store is only aged here, so one whose camera is not on
// view keeps old entries until it is gathered again.
void CLiveWorker::GatherTransactions(int unit, int cameraNumber, std::vector<std::string>& lines)
{
    lines.clear();
    SCameraStore* store = Store(unit, cameraNumber);
    // HasWatched also proves the unit within range, which the indexing below relies on.
    if (store && HasWatched(unit, cameraNumber)) {
        for (const SWatched& watched : m_watched[size_t(unit)]) {
            if (watched.camera != cameraNumber)
                continue;
            std::vector<uint32_t> positions;
            const int count = watched.record->UpdateTransactions(positions);
            if (count <= 0)
                continue;
            // Takes the last entries of the list: with seven new positions, those at index 4, 5
            // and 6. Including the list's own size in the minimum keeps the start index from going
            // below zero.
            const size_t take = std::min<size_t>({size_t(count), size_t(kTransactionsPerPass), positions.size()});
            for (size_t i = positions.size() - take; i < positions.size(); ++i) {
                SRegisterTransaction transaction;
                // A position packs two numbers: 0x00020005 is passed on as 2 and 5.
                if (!watched.record->GetTransactionTimes(static_cast<int>(positions[i] >> 16),
                                                         static_cast<int>(positions[i] & 0xFFFF), transaction.start,
                                                         transaction.end))
                    continue;
                watched.record->ReqTransData(transaction.start, transaction.texts);
                transaction.shown = true;
                store->records.push_back({std::move(transaction), Now(), watched.kind});
            }
        }
        // Read after the arrivals are stamped. An earlier reading could be smaller than a stamp,
        // and the unsigned difference would then be huge and drop the new entry.
        const uint32_t now = Now();
        std::erase_if(store->records,
                      [&](const SArrived& arrived) { return now - arrived.tick > kTransactionShownMs; });
    }
    // Cleared and published for an unwatched camera too, so the previous camera's transactions do
    // not linger.
    for (CTransactionList& list : m_transactions)
        list.clear();
    if (store && HasWatched(unit, cameraNumber)) {
        bool first = true;
        for (const SArrived& arrived : store->records) {
            // The kind is the index into the lists, so a new kind needs a place in that array.
            m_transactions[size_t(arrived.kind)].push_back(arrived.transaction);
            if (!first)
                lines.emplace_back(kOverlaySeparator);
            first = false;
            lines.insert(lines.end(), arrived.transaction.texts.begin(), arrived.transaction.texts.end());
        }
    }
    m_session.PublishTransactions(m_transactions);
}

bool CLiveWorker::Fetch(int unit, const std::string& path, bool& linkLost, bool& linkDown)
{
    m_file.Clear();
    CSystemData* system = m_session.System();
    CCommandProcessor* processor = system ? system->GetCommandProcessor(unit) : nullptr;
    // Units whose command 0x41 has version 2 or later send the file through their command
    // processor; the others are asked by FTP, where linkDown stays false.
    if (processor && processor->GetCommandVersion(0x41) >= 2) {
        if (processor->GetFile(path, m_file, &m_session.RunEvent(), true, &linkLost))
            return true;
        // A unit that breaks a stream's bounds is told of in the log and on
        // the status line; the cell stays empty and the next image is asked
        // for. A unit already overdue is not logged again at each fetch of
        // its hang.
        if (!processor->LastStreamError().empty()) {
            const bool overdue = unit >= 0 && static_cast<size_t>(unit) < m_overdueSince.size() &&
                                 m_overdueSince[size_t(unit)].has_value();
            if (!overdue)
                WriteAppLog(processor->LastStreamError());
            m_session.ShowProblem(processor->LastStreamError());
            m_problemShown = true;
        }
        linkDown = !processor->IsConnected();
        return false;
    }
    CComms* comms = m_session.Comms();
    return comms && comms->GetFTPFile(unit, path, &m_file, kFtpSizeHint, nullptr, nullptr, true, &linkLost);
}

void CLiveWorker::NoteFetch(int unit, int cameraNumber, bool fetched, uint32_t asked)
{
    if (unit < 0 || static_cast<size_t>(unit) >= m_overdueSince.size())
        return;
    // An engaged value means the unit is already logged as overdue, which holds back further
    // entries until an image comes.
    std::optional<uint32_t>& since = m_overdueSince[size_t(unit)];
    if (fetched) {
        if (since)
            WriteAppLog(IUnitDirectory::DescribeUnit(unit),
                        "live images come again, after " + SecondsText(Now() - *since) + " without one.");
        since.reset();
        return;
    }
    CSystemData* system = m_session.System();
    CCommandProcessor* processor = system ? system->GetCommandProcessor(unit) : nullptr;
    // A refusal comes at once; only the wait that ran out is overdue.
    if (since || !processor || Now() - asked < processor->StreamReadTimeout())
        return;
    // Counted from the start of the fetch, not from its time-out: asked at tick 10000 with the
    // next image at 45000, the log tells of 35000 ms.
    since = asked;
    std::string camera;
    // Without a name, number 123 reads "camera 3 (card 1, channel 2)".
    if (!system->GetCameraNameByNumber(unit, cameraNumber, camera) || camera.empty())
        camera = "camera " + std::to_string(cameraNumber % 10) + " (card " + std::to_string(cameraNumber / 100) +
                 ", channel " + std::to_string(cameraNumber / 10 % 10) + ")";
    WriteAppLog(IUnitDirectory::DescribeUnit(unit), "the live image of " + camera +
                                                        " is overdue: none came within its read time-out of " +
                                                        SecondsText(processor->StreamReadTimeout()) + ".");
}

void CLiveWorker::TellRefusal(int unit, int card, int channel, int camera, const std::string& refusal)
{
    const uint32_t code = CameraCode(unit, card, channel, camera);
    const auto told = m_refusalsTold.find(code);
    // Forgetting the entry lets the same reason be told again if it returns after a good picture.
    if (refusal.empty()) {
        if (told != m_refusalsTold.end())
            m_refusalsTold.erase(told);
        return;
    }
    // A camera that keeps sending such pictures is told of once, not once an
    // image.
    if (told != m_refusalsTold.end() && told->second == refusal)
        return;
    m_refusalsTold[code] = refusal;
    std::string name;
    if (CSystemData* system = m_session.System())
        system->GetCameraName(unit, card, channel, camera, name);
    const std::string text = "The live image of camera \"" + name + "\" from " + IUnitDirectory::DescribeUnit(unit) +
                             " was refused: " + refusal + ".";
    WriteAppLog(text);
    m_session.Frame().SetStatusText(text);
}

void CLiveWorker::ShowEmptyCell(unsigned mode)
{
    // The index is held at 0 or above in case no cell has been chosen yet.
    m_session.DeliverEmpty(static_cast<int>(mode), std::max(m_cell, 0));
}
