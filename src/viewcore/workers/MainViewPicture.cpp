#include "viewcore/workers/MainViewPicture.h"
#include "protocol/ViewLayout.h"

#include "codec/BitmapHeaders.h"
#include "codec/MWHeader.h"
#include "site/model/CameraCaption.h"
#include "viewcore/image/ByteOrder.h"
#include "viewcore/image/PictureFrame.h"
#include "viewcore/image/SaveImage.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kBlankWidth = 720;
constexpr int kBlankHeight = 279;

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += "\r\n";
        text += lines[i];
    }
    return text;
}

} // namespace

CMainViewPicture::CHold::CHold(CMainViewPicture& picture)
    : m_picture(picture)
    , m_held(picture.m_semImage.Lock(kImageLockWait))
{
}

CMainViewPicture::CHold::~CHold()
{
    if (!m_held)
        return;
    // What was prepared reads the field images: drawn before they can change.
    m_picture.PlaceDeferredCell(*this);
    m_picture.m_semImage.Unlock();
}

CMainViewPicture::CMainViewPicture() = default;

void CMainViewPicture::MakeBlankCell()
{
    m_dibBlank.Create(kBlankWidth, kBlankHeight);
}

// ---- hand-over ----------------------------------------------------------------------

// Workers are stopped by resetting run and then setting m_evImageTaken
// (WakeDelivery). A worker that saw run set before that is woken by the
// set; one that reset m_evImageTaken after it finds run reset here and does
// not wait.
bool CMainViewPicture::LockForNextImage(const CManualResetEvent& run)
{
    if (!run.IsSet())
        return false;
    m_evImageTaken.Wait(kImageLockWait);
    return run.IsSet() && m_semImage.Lock(kImageLockWait);
}

void CMainViewPicture::Take(SPictureFrame& frame)
{
    m_dibField1.Swap(frame.first);
    m_dibField2.Swap(frame.second);
    std::swap(m_bufField1, frame.chunk1);
    std::swap(m_bufField2, frame.chunk2);
    std::swap(m_extraData, frame.extra);
    frame.cellNeeds = m_cellNeeds;
    m_fullMade = false;
    m_holdsFrame = m_bufField1.Length() > 0;
    m_bFieldImage = frame.fieldImage;
    if (frame.imageKB >= 0)
        m_nImageKB = frame.imageKB;
}

const CDib* CMainViewPicture::FullFirst()
{
    if (!m_dibField1.Reduced())
        return &m_dibField1;
    if (!m_fullMade) {
        if (!m_fullDecoder.FullPicture(m_bufField1.Data(), m_bufField1.Length(), m_dibField1.FullWoven, m_dibFull) ||
            m_dibFull.Width() != m_dibField1.FullWidth || m_dibFull.Height() != m_dibField1.FullHeight)
            return nullptr;
        m_fullMade = true;
    }
    m_dibFull.CopyTexts(m_dibField1);
    return &m_dibFull;
}

void CMainViewPicture::SetViewMode(int mode)
{
    if (m_nViewMode.exchange(mode) != mode)
        m_bLayoutChanged = true;
}

bool CMainViewPicture::DeliverLiveFrame(SPictureFrame& frame, const CManualResetEvent& run)
{
    if (!LockForNextImage(run))
        return false;
    Take(frame);
    SetViewMode(frame.viewMode);
    m_nCell = frame.cell;
    m_semImage.Unlock();
    m_evImageTaken.Reset();
    return true;
}

bool CMainViewPicture::DeliverEmptyCell(int viewMode, int cell, const CManualResetEvent& run)
{
    if (!LockForNextImage(run))
        return false;
    CDib& dib = m_dibField1;
    const CDib& blank = m_dibBlank;
    uint8_t* bits = dib.Reuse24(blank.Bits() ? blank.Width() : 0, blank.Bits() ? blank.Height() : 0);
    if (bits)
        std::memcpy(bits, blank.Bits(), std::min(dib.BitsSize(), blank.BitsSize()));
    dib.Caption.clear();
    dib.CaptionFormat.clear();
    dib.Camera = 0;
    dib.Blank = true;
    dib.ShowTextLines = false;
    dib.TextLines.clear();
    dib.TopRows = 0;
    m_dibField2.Reuse24(0, 0);
    m_extraData.Clear();
    SetViewMode(viewMode);
    m_nCell = cell;
    m_bFieldImage = true;
    m_semImage.Unlock();
    m_evImageTaken.Reset();
    return true;
}

bool CMainViewPicture::DeliverMovieFrame(SPictureFrame& frame)
{
    if (!m_semImage.Lock(kImageLockWait))
        return false;
    Take(frame);
    m_nViewMode = kViewCommandSinglePane;
    m_nCell = 0;
    m_semImage.Unlock();
    return true;
}

void CMainViewPicture::ForgetHeldFrame()
{
    CHold hold(*this);
    if (!hold)
        return;
    m_bufField1.Clear();
    m_bufField2.Clear();
    m_holdsFrame = false;
}

bool CMainViewPicture::HoldsImage()
{
    CHold hold(*this);
    return hold && m_dibField1.Width() > 0 && !m_dibField1.Blank;
}

// ---- the interface thread --------------------------------------------------------------

void CMainViewPicture::SetImageArea(const SEdges& area)
{
    m_rcImageArea = area;
    m_bImageAreaValid = true;
}

std::optional<SEdges> CMainViewPicture::ImageArea() const
{
    if (!m_bImageAreaValid)
        return std::nullopt;
    return m_rcImageArea;
}

SCompositionInput CMainViewPicture::CompositionInput(const SComposeSettings& settings) const
{
    const CDib& first = m_dibField1;
    const CDib& second = m_dibField2;
    SCompositionInput in;
    // A still held smaller for its cell is placed as at its own size.
    in.imageWidth = first.Reduced() ? first.FullWidth : first.Width();
    in.imageHeight = first.Reduced() ? first.FullHeight : first.Height();
    in.topRows = first.TopRows;
    in.twoFields = second.HasPixels() && second.Width() == first.Width() && second.Height() == first.Height();
    in.interlaceSetting = settings.interlace;
    in.viewMode = m_nViewMode.load();
    in.captionLines = first.CountCaptionLines();
    in.fieldImage = m_bFieldImage.load();
    in.area = m_rcImageArea;
    in.haveWindow = settings.haveWindow;
    in.showTextLines = first.ShowTextLines;
    in.textLinesEmpty = std::all_of(first.TextLines.begin(), first.TextLines.end(),
                                    [](const std::string& line) { return line.empty(); });
    in.minimumTextWindowWidth = settings.minimumTextWindowWidth;
    in.transmitLevel = m_nTransmitLevel.load();
    in.cell = m_nCell.load();
    return in;
}

SCompositionResult CMainViewPicture::Compose(const CHold& hold, const SComposeSettings& settings,
                                             IPictureExports* exports)
{
    SCompositionResult result;
    m_evImageTaken.Set();
    CDib& first = m_dibField1;
    const CDib& second = m_dibField2;
    if (!Holds(hold) || !settings.haveWindow || !first.HasPixels() || !m_bImageAreaValid)
        return result;

    const int mode = m_nViewMode.load();
    const bool single = mode == kViewCommandSinglePane;
    const SCompositionInput in = CompositionInput(settings);
    const SCompositionGeometry g = ComputeComposition(in);
    // An area without a size (a minimised window) waits for one.
    if (!g.valid)
        return result;
    result.geometry = g;
    // What the cell shows of a still picture: the next of this layout is
    // decoded no smaller, or at its own size while an export takes each
    // picture's work image (which would decode it again).
    const bool exported = exports && exports->TakesWorkImage(first);
    if (!in.fieldImage)
        m_cellNeeds[size_t(LayoutFromCommand(mode))] =
            exported ? CStillPictureDecoder::SCellNeed{}
                     : CStillPictureDecoder::SCellNeed{g.cellWidth, CellPictureRows(g)};

    // A new window, a changed layout or a picture of another size starts the
    // composite afresh (black) and places the windows again. The composite
    // is kept in the display's format, so that showing it copies pixels.
    const bool relayout = m_bNewWindow || m_bLayoutChanged.load() || !m_hImage || m_hImage->BitsPerPixel() != 32 ||
                          m_hImage->Width() != g.picture.Width() || m_hImage->Height() != g.picture.Height();
    if (relayout) {
        result.placeWindows = true;
        m_hImage = ImagingImage::CreateDisplay(g.picture.Width(), g.picture.Height());
    }
    result.showTextPanel = first.ShowTextLines;
    m_timeLastImage = first.Time;

    // The work image itself is made only for the exports that take it, at
    // the picture's own size; otherwise the cell is scaled straight from the
    // field rows (of a still held smaller for its cell, those rows).
    ImagingImage* work = nullptr;
    const CDib* full = nullptr;
    if (exported && (full = FullFirst()) != nullptr) {
        work = m_composer.FillWorkImage(*full, second, g, settings.flip);
        if (work) {
            exports->OnWorkImageFilled(*full, in.twoFields ? &second : nullptr, m_extraData);
            if (settings.flip)
                work->FlipVertical();
        }
    }
    if (!first.Caption.empty())
        m_strLastCaption = first.Caption;
    if (m_hImage) {
        const SCompositionGeometry& placed =
            work || !first.Reduced() ? g : HeldWorkGeometry(g, first.Width(), first.Height());
        std::ostream* telemetry = exports ? exports->TelemetryFile() : nullptr;
        const int captionLines = single ? in.captionLines : 1;
        // Drawn where it is shown instead, the cell is left for that (the
        // work image, which an export reads after this, never is).
        if (settings.deferCell && !work && !relayout) {
            result.changed = m_composer.PrepareCell(first, second, placed, in.cell, single, settings.flip, nullptr,
                                                    QSize(m_hImage->Width(), m_hImage->Height()), m_extraData,
                                                    telemetry, captionLines);
            m_cellDeferred = result.deferred = !result.changed.isEmpty();
            m_deferredCell = result.changed;
            m_deferredSingle = single;
        } else {
            result.changed = m_composer.PlaceCell(first, second, placed, in.cell, single, settings.flip, work,
                                                  *m_hImage, m_extraData, telemetry, captionLines);
            // A single cell placed covers the whole composite.
            if (single)
                m_compositeBehind = false;
        }
    }
    if (relayout)
        m_compositeBehind = false;
    m_lastSettings = settings;
    // Also when the new composite could not be made: the window then shows
    // nothing rather than the composite just freed.
    result.attachImage = relayout;

    if (first.ShowTextLines) {
        result.hasText = true;
        result.text = JoinLines(first.TextLines);
    }
    if (work)
        exports->OnWorkImagePlaced(*full, m_bFieldImage.load(), *work);

    m_bLayoutChanged.store(false);
    m_bNewWindow = false;
    m_bImageShown = true;
    ++m_compositions;
    result.composed = true;
    result.firstImage = m_bFirstImage.exchange(false);
    return result;
}

bool CMainViewPicture::DrawDeferredCell(const CHold& hold, uint32_t* pixels, int stride)
{
    if (!Holds(hold) || !std::exchange(m_cellDeferred, false) || !m_hImage)
        return false;
    // A single cell's composite holds the picture before this one until it
    // is brought up to date; a cell that cannot be drawn could not be placed
    // either.
    if (m_deferredSingle) {
        const bool drawn = m_composer.DrawPrepared(pixels, stride);
        if (drawn)
            m_compositeBehind = true;
        return drawn;
    }
    return m_composer.DrawPrepared(pixels, stride, CompositeAt(m_deferredCell.topLeft()), m_hImage->BytesPerLine() / 4);
}

void CMainViewPicture::PlaceDeferredCell(const CHold& hold)
{
    if (!Holds(hold) || !std::exchange(m_cellDeferred, false) || !m_hImage)
        return;
    if (m_composer.DrawPrepared(CompositeAt(m_deferredCell.topLeft()), m_hImage->BytesPerLine() / 4) &&
        m_deferredSingle)
        m_compositeBehind = false;
}

uint32_t* CMainViewPicture::CompositeAt(QPoint point) const
{
    return reinterpret_cast<uint32_t*>(m_hImage->PixelBuffer()) +
           size_t(point.y()) * size_t(m_hImage->BytesPerLine() / 4) + size_t(point.x());
}

void CMainViewPicture::BringCompositeUpToDate(const CHold& hold)
{
    if (!Holds(hold) || !m_compositeBehind)
        return;
    PlaceCurrent();
}

// The picture held now (the one drawn where it was shown, or a newer one)
// placed into the single cell of the composite as the composition placed
// it, with nothing written to the telemetry file; the composite stays behind
// when the picture held is of another layout or size, whose composition
// comes and starts it afresh.
void CMainViewPicture::PlaceCurrent()
{
    const CDib& first = m_dibField1;
    if (!m_hImage || !first.HasPixels() || !m_bImageAreaValid || m_nViewMode.load() != kViewCommandSinglePane)
        return;
    const SCompositionInput in = CompositionInput(m_lastSettings);
    const SCompositionGeometry g = ComputeComposition(in);
    if (!g.valid || m_hImage->Width() != g.picture.Width() || m_hImage->Height() != g.picture.Height())
        return;
    const SCompositionGeometry& placed = first.Reduced() ? HeldWorkGeometry(g, first.Width(), first.Height()) : g;
    if (!m_composer
             .PlaceCell(first, m_dibField2, placed, in.cell, true, m_lastSettings.flip, nullptr, *m_hImage, m_extraData,
                        nullptr, in.captionLines)
             .isEmpty())
        m_compositeBehind = false;
}

ImageHandle CMainViewPicture::CreateSaveImage(const CHold& hold, bool interlace, bool flip,
                                              const std::function<std::string(const CDateTime&)>& transactionText)
{
    CDib& first = m_dibField1;
    if (!Holds(hold) || m_bufField1.Length() == 0 || !first.HasPixels() || first.Blank)
        return nullptr;
    const std::string transactions = transactionText ? transactionText(first.Time) : std::string();
    // Made afresh each time: a caption from an earlier save keeps its
    // transaction part after the byte 0x01, which is dropped here.
    std::string caption = first.CaptionFormat.empty() ? first.Caption.substr(0, first.Caption.find('\x01'))
                                                      : CameraCaptionAt(first.CaptionFormat, first.Time);
    if (!transactions.empty())
        caption += '\x01' + transactions;
    first.Caption = caption;
    SSaveImageOptions options;
    options.fieldImage = m_bFieldImage.load();
    options.interlace = interlace;
    options.flip = flip;
    // A still held smaller for its cell is saved at its own size.
    const CDib* full = FullFirst();
    ImageHandle image = full ? ComposeSaveImage(*full, m_dibField2, m_extraData, options) : nullptr;
    if (image)
        m_timePrinted = first.Time;
    // A single picture is laid out again with its new caption; a layout of
    // several cells stays as shown, since laying it out again would blank
    // every other cell.
    if (m_nViewMode.load() == kViewCommandSinglePane) {
        m_nCell = 0;
        m_bLayoutChanged = true;
    }
    return image;
}

bool CMainViewPicture::HeldFrameChunk(const CHold& hold, std::vector<uint8_t>& chunk) const
{
    chunk.clear();
    const CBuildFile& one = m_bufField1;
    const CBuildFile& two = m_bufField2;
    if (!Holds(hold) || one.Length() == 0)
        return false;
    chunk.assign(one.Data(), one.Data() + one.Length());
    if (two.Length() == 0)
        return true;
    // Two fields of one frame: their data go back behind one wrapper.
    SMWHeader first;
    SMWHeader second;
    if (ReadMWHeader(one.Data(), static_cast<int>(one.Length()), &first) == 0 ||
        ReadMWHeader(two.Data(), static_cast<int>(two.Length()), &second) == 0)
        return false;
    const size_t start1 = size_t(first.headerLength) + kFrameHeadersSize;
    const size_t start2 = size_t(second.headerLength) + kFrameHeadersSize;
    if (one.Length() < start1 || two.Length() < start2)
        return false;
    const size_t bytes1 = one.Length() - start1;
    const size_t bytes2 = two.Length() - start2;
    first.dataLength = static_cast<uint32_t>(kFrameHeadersSize + bytes1 + bytes2);
    chunk.assign(static_cast<size_t>(kMWHeaderMaxLength), 0);
    const int headLength = WriteMWHeader(chunk.data(), static_cast<int>(chunk.size()), &first);
    if (headLength <= 0)
        return false;
    chunk.resize(static_cast<size_t>(headLength));
    const uint8_t* wrapper = one.Data() + first.headerLength;
    chunk.insert(chunk.end(), wrapper, wrapper + kFrameHeadersSize);
    PutLE32(chunk.data() + headLength + 2, static_cast<uint32_t>(kFrameHeadersSize + bytes1 + bytes2));
    PutLE32(chunk.data() + headLength + 34, static_cast<uint32_t>(bytes1 + bytes2));
    chunk.insert(chunk.end(), one.Data() + start1, one.Data() + one.Length());
    chunk.insert(chunk.end(), two.Data() + start2, two.Data() + two.Length());
    return true;
}

// ---- reading under the lock ----------------------------------------------------------

const CDib& CMainViewPicture::First(const CHold& hold) const
{
    static const CDib none;
    return Holds(hold) ? m_dibField1 : none;
}

const CDib& CMainViewPicture::Second(const CHold& hold) const
{
    static const CDib none;
    return Holds(hold) ? m_dibField2 : none;
}

const CExtraData& CMainViewPicture::Extra(const CHold& hold) const
{
    static const CExtraData none;
    return Holds(hold) ? m_extraData : none;
}

const CBuildFile& CMainViewPicture::HeldField(const CHold& hold, int field) const
{
    static const CBuildFile none;
    if (!Holds(hold))
        return none;
    return field == 2 ? m_bufField2 : m_bufField1;
}
