#pragma once

#include "platform/DateTime.h"
#include "platform/ManualResetEvent.h"
#include "platform/Semaphore.h"
#include "protocol/BuildFile.h"
#include "viewcore/image/CellComposer.h"
#include "viewcore/image/CompositionGeometry.h"
#include "viewcore/image/Dib.h"
#include "viewcore/image/ExtraData.h"
#include "viewcore/image/ImagingImage.h"
#include "viewcore/image/StillPictureDecoder.h"

#include <QRect>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct SPictureFrame;

// What a composition leaves for the view's windows to do (the view applies
// it on the interface thread after the image lock is released).
struct SCompositionResult {
    bool composed = false; // the composite holds the new picture
    SCompositionGeometry geometry;
    // Place the image window at geometry.picture; with showTextPanel the
    // text panel goes from geometry.textLeft to the area's right edge over
    // the area's height, else it is hidden.
    bool placeWindows = false;
    bool showTextPanel = false;
    // Hand the composite (possibly none) to the image window again: the
    // composite it showed was replaced.
    bool attachImage = false;
    // The first image's text lines joined with "\r\n" when it shows them.
    bool hasText = false;
    std::string text;
    // The first picture since a worker started: the buttons are updated.
    bool firstImage = false;
    // The part of the composite that changed (the cell just drawn); all of
    // it when attachImage is set.
    QRect changed;
    // The cell (changed) was prepared but not drawn (deferCell): it is drawn
    // where it is shown (DrawDeferredCell) or into the composite
    // (PlaceDeferredCell) before the hold ends, which places it at the latest.
    bool deferred = false;
    // The caller painted the window with it: nothing is left to paint.
    bool painted = false;
};

// The main frame's settings a composition follows.
struct SComposeSettings {
    bool haveWindow = true; // fitting needs the image window
    bool interlace = true;
    bool flip = false;
    int minimumTextWindowWidth = 0;
    // The caller shows the picture by drawing its cell straight into the
    // window's surface: the composite is then not written first.
    bool deferCell = false;
};

// The exports of what is shown (the AVI export, the unattended export),
// handed the work image of each composed picture they take. Called on the
// interface thread with the image lock held.
class IPictureExports {
public:
    virtual ~IPictureExports() = default;
    // The work image of this picture is wanted; else the cell is scaled
    // straight from the field rows.
    virtual bool TakesWorkImage(const CDib& first) const = 0;
    // The work image is filled, before it is flipped and fitted to its cell:
    // the AVI export writes its frame from the fields here.
    virtual void OnWorkImageFilled(const CDib& first, const CDib* second, const CExtraData& extra) = 0;
    // The work image, flipped as shown, after the cell is placed: the
    // unattended export's copy.
    virtual void OnWorkImagePlaced(const CDib& first, bool fieldImage, const ImagingImage& work) = 0;
    // Where the telemetry panel's rows go, or null.
    virtual std::ostream* TelemetryFile() = 0;
};

// The main view's picture: the two field images (m_dibField1, m_dibField2)
// with their captions, times, cameras and text lines; the frame they came as
// (m_bufField1, m_bufField2: what saving keeps of the image); their extra
// data (m_extraData); the blank cell (m_dibBlank); the display state
// (m_nViewMode, m_nCell, m_bFieldImage, m_nTransmitLevel, m_bLayoutChanged,
// m_bFirstImage, m_nZoom, m_nImageKB); the composite the image window shows
// (m_hImage) with the composition's state; and the image lock (m_semImage)
// between the workers, which hand pictures over, and the interface thread,
// which composes and saves them.
//
// Who calls what:
// - The workers (the live session, the history download, the playback)
//   hand pictures over as values: DeliverLiveFrame, DeliverEmptyCell,
//   DeliverMovieFrame, each under the image lock it takes itself
//   (kImageLockWait; on a time-out the picture is not taken).
// - The interface thread holds the lock with a CHold for what must see one
//   picture: Compose, CreateSaveImage, HeldFrameChunk and the reading of the
//   field images. The image area, the composite and the composition's state
//   are its alone.
// - Any thread: the display state (atomic values) and HoldsFrame.
// Nothing reaches the field images or the held frame without the lock.
class CMainViewPicture {
public:
    static constexpr uint32_t kImageLockWait = 1000;

    // The image lock held while it lives (taken with kImageLockWait); false
    // when it was not had in time.
    class CHold {
    public:
        explicit CHold(CMainViewPicture& picture);
        ~CHold();
        CHold(const CHold&) = delete;
        CHold& operator=(const CHold&) = delete;
        explicit operator bool() const { return m_held; }

    private:
        friend class CMainViewPicture;
        CMainViewPicture& m_picture;
        const bool m_held;
    };

    CMainViewPicture();
    CMainViewPicture(const CMainViewPicture&) = delete;
    CMainViewPicture& operator=(const CMainViewPicture&) = delete;

    // The black 720 x 279 picture of an empty cell (the view's first
    // update, before any worker runs).
    void MakeBlankCell();

    // ---- hand-over (workers) -----------------------------------------------------
    // Takes a live frame, shown in its layout and cell: the frame's buffers
    // are exchanged with the field images, so that the frame then holds the
    // picture shown before. Waits first for the view to take the picture
    // delivered before (at most kImageLockWait). false, nothing taken, when
    // run is reset (before or during that wait) or the lock times out.
    bool DeliverLiveFrame(SPictureFrame& frame, const CManualResetEvent& run);
    // Shows the cell of the layout empty ("no image"), paced and stopped
    // like DeliverLiveFrame; the frame held for saving stays.
    bool DeliverEmptyCell(int viewMode, int cell, const CManualResetEvent& run);
    // Takes a movie frame, shown alone (single camera, cell 0), exchanging
    // buffers as DeliverLiveFrame does but without waiting for the view.
    bool DeliverMovieFrame(SPictureFrame& frame);
    // Ends a wait of DeliverLiveFrame at once (the workers are stopped).
    void WakeDelivery() { m_evImageTaken.Set(); }
    // The frame held for saving is dropped (a file is opened).
    void ForgetHeldFrame();

    // ---- display state (any thread) -----------------------------------------------
    int ViewMode() const { return m_nViewMode.load(); }
    int Cell() const { return m_nCell.load(); }
    bool FieldImage() const { return m_bFieldImage.load(); }
    int TransmitLevel() const { return m_nTransmitLevel.load(); }
    void SetTransmitLevel(int level) { m_nTransmitLevel.store(level); }
    // The next composition starts the composite afresh (layout or size
    // changed).
    void MarkLayoutChanged() { m_bLayoutChanged.store(true); }
    bool LayoutChanged() const { return m_bLayoutChanged.load(); }
    // A worker starts showing pictures: its first composed picture says so.
    void BeginShowing() { m_bFirstImage.store(true); }
    int Zoom() const { return m_nZoom.load(); }
    void SetZoom(int percent) { m_nZoom.store(percent); }
    int ImageKB() const { return m_nImageKB.load(); }
    void SetImageKB(int kilobytes) { m_nImageKB.store(kilobytes); }
    // A frame is held for saving (the Save commands are offered).
    bool HoldsFrame() const { return m_holdsFrame.load(); }
    // A picture is held that is not a blank cell (waits for the lock; false
    // when it is not had).
    bool HoldsImage();

    // ---- the interface thread -------------------------------------------------------
    // The image area, where the image window is placed; none until set.
    void SetImageArea(const SEdges& area);
    std::optional<SEdges> ImageArea() const;
    // The image window was made: the next composition places it.
    void ImageWindowMade() { m_bNewWindow = true; }
    // The composite the image window shows; none before the first picture.
    const ImagingImage* Composite() const { return m_hImage.get(); }
    // Replaces the composite (a loaded image file is shown alone).
    void SetComposite(ImageHandle image)
    {
        m_hImage = std::move(image);
        m_compositeBehind = false;
    }
    // The cell the last composition deferred, in the composite; empty when
    // none is.
    QRect DeferredCellRect() const { return m_cellDeferred ? m_deferredCell : QRect(); }
    // The deferred cell drawn into 32-bit rows (pixels: its top left in the
    // window, which shows the composite whole). A cell of several is drawn
    // into the composite too, as its rows are written, as the other cells
    // are in the composite only; a single cell's rows then show a newer
    // picture than the composite. false when nothing is deferred or the cell
    // cannot be drawn (nor placed, then).
    bool DrawDeferredCell(const CHold& hold, uint32_t* pixels, int stride);
    // The deferred cell drawn into the composite; nothing when none is.
    void PlaceDeferredCell(const CHold& hold);
    // The composite lacks the picture last drawn into the window, which is
    // then painted from the composite only once BringCompositeUpToDate
    // placed the picture held into it.
    bool CompositeBehind() const { return m_compositeBehind; }
    void BringCompositeUpToDate(const CHold& hold);

    // Composes the first (and second) field image into its cell of the
    // composite, fitted into the image area, and hands the work image to the
    // exports that take it. Nothing is composed without a first image,
    // without an image window, or while the image area has no size.
    SCompositionResult Compose(const CHold& hold, const SComposeSettings& settings, IPictureExports* exports);
    // The held frame composed for saving and printing from the field images
    // (SaveImage.h): its caption made afresh, with the transactions of its
    // time (transactionText) after the byte 0x01. Null when nothing is held,
    // the picture is a blank cell, or composing fails.
    ImageHandle CreateSaveImage(const CHold& hold, bool interlace, bool flip,
                                const std::function<std::string(const CDateTime&)>& transactionText);
    // The held frame as one movie frame chunk: m_bufField1, or with a second
    // field in m_bufField2 both fields behind one wrapper again, as the unit
    // sent them. false when nothing is held or the fields are damaged.
    bool HeldFrameChunk(const CHold& hold, std::vector<uint8_t>& chunk) const;

    // The field images, their extra data and the held frame as they are
    // while the lock is held (empty ones for a hold that is not had).
    const CDib& First(const CHold& hold) const;
    const CDib& Second(const CHold& hold) const;
    const CExtraData& Extra(const CHold& hold) const;
    const CBuildFile& HeldField(const CHold& hold, int field) const;

    // The composition's record: a picture has been composed, how many, the
    // last composed one's time and caption, the last saved or printed one's
    // time.
    bool ImageShown() const { return m_bImageShown; }
    unsigned Compositions() const { return m_compositions; }
    CDateTime LastImageTime() const { return m_timeLastImage; }
    const std::string& LastCaption() const { return m_strLastCaption; }
    CDateTime TimePrinted() const { return m_timePrinted; }

private:
    bool Holds(const CHold& hold) const { return hold.m_held && &hold.m_picture == this; }
    // What the composition of the field images held starts from (lock held).
    SCompositionInput CompositionInput(const SComposeSettings& settings) const;
    // The picture held placed into the single cell of the composite without
    // the composition's side effects (lock held).
    void PlaceCurrent();
    // The composite's pixel at the point (lock held, a composite made).
    uint32_t* CompositeAt(QPoint point) const;
    // Waits for the picture delivered before to be taken, then takes the
    // lock; false when run is reset first or the lock times out.
    bool LockForNextImage(const CManualResetEvent& run);
    // The frame's pictures, chunks and extra data exchanged with the held
    // ones, and the cells' needs left in it (lock held).
    void Take(SPictureFrame& frame);
    // The first image at its own size: itself, or for a still held smaller
    // for its cell the picture decoded again from the held frame, with its
    // texts; null when that fails (lock held).
    const CDib* FullFirst();
    void SetViewMode(int mode);

    CSemaphore m_semImage{1, 1};
    // Reset when a live picture is delivered, set when the view composes
    // (and by WakeDelivery): a live worker waits for it before it delivers
    // again, so that a picture is not replaced before the view has shown it.
    CManualResetEvent m_evImageTaken{true};

    // Under m_semImage.
    CDib m_dibField1; // first field, or the whole still image
    CDib m_dibField2; // second field, possibly empty
    CBuildFile m_bufField1;
    CBuildFile m_bufField2;
    CExtraData m_extraData;
    // What a cell of each layout shows of a still picture, by the last
    // composition in that layout (PictureFrame.h).
    std::array<CStillPictureDecoder::SCellNeed, 4> m_cellNeeds{};
    // The first image at its own size when it is held smaller (m_fullMade:
    // decoded from the held frame since it was taken).
    CDib m_dibFull;
    bool m_fullMade = false;
    CStillPictureDecoder m_fullDecoder;
    // Made before the workers start, read by them.
    CDib m_dibBlank;
    // m_bufField1 holds a frame; changed with it under the lock.
    std::atomic<bool> m_holdsFrame{false};

    std::atomic<int> m_nViewMode{33102};   // layout of the current image
    std::atomic<int> m_nCell{0};           // its cell, 0-based
    std::atomic<bool> m_bFieldImage{true}; // wavelet fields, not one still frame
    std::atomic<int> m_nTransmitLevel{0};  // size level asked of the units
    std::atomic<bool> m_bLayoutChanged{false};
    std::atomic<bool> m_bFirstImage{true}; // nothing shown since the worker started
    std::atomic<int> m_nZoom{100};
    std::atomic<int> m_nImageKB{0};

    // The interface thread's: the composite, the image area (set when the
    // image window is made and when the view is resized), the image window
    // is new, the record of what was composed.
    ImageHandle m_hImage;
    SEdges m_rcImageArea;
    bool m_bImageAreaValid = false;
    bool m_bNewWindow = false;
    CDateTime m_timeLastImage;
    std::string m_strLastCaption;
    bool m_bImageShown = false;
    unsigned m_compositions = 0;
    CDateTime m_timePrinted;
    CCellComposer m_composer;
    SComposeSettings m_lastSettings;
    bool m_cellDeferred = false;    // prepared in m_composer, not yet drawn
    QRect m_deferredCell;           // its place in the composite
    bool m_deferredSingle = false;  // it is the single camera's
    bool m_compositeBehind = false; // the window shows a newer picture
};
