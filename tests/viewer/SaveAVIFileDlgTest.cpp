// The "Save AVI File" dialog through its widgets: the movie list kept in the
// order of start times without duplicates, the range checks, the empty name,
// the overwrite question and the settings kept between dialogs.
#include "codec/MWHeader.h"
#include "codec/WaveletFrame.h"
#include "controls/TumbixListCtrl.h"
#include "site/settings/Registry.h"
#include "support/TempHome.h"
#include "support_gui/ScriptedMessageBoxes.h"
#include "viewcore/movie/MWFBuildFile.h"
#include "viewer/SaveAVIFileDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one movie frame as a single block: the header with its caption, then the encoded picture.
// The picture is one flat grey of hour * 10 + minute, so 10:02 gives 102; the hours used here keep
// that value within a byte.
Bytes DlgFrameChunk(int hour, int minute)
{
    SRgbImage image;
    image.width = 16;
    image.height = 8;
    image.pixels.assign(16 * 8 * 3, static_cast<uint8_t>(hour * 10 + minute));
    const Bytes frame = EncodeWaveletFrame(image, 90);
    SMWHeader header;
    header.type = 1;
    // The picture is encoded before the header is filled because the header carries the encoded
    // size, not the 384 bytes of raw pixels.
    header.dataLength = static_cast<uint32_t>(frame.size());
    header.year = 2026;
    header.month = 12;
    header.day = 1;
    header.hour = hour;
    header.minute = minute;
    header.caption = "Yard";
    Bytes chunk(kMWHeaderPrefix + header.caption.size() + 1);
    // EXPECT and not ASSERT, since the fatal gtest macros only compile in functions returning
    // void.
    EXPECT_GT(WriteMWHeader(chunk.data(), static_cast<int>(chunk.size()), &header), 0);
    chunk.insert(chunk.end(), frame.begin(), frame.end());
    return chunk;
}

// A movie of frames one minute apart from hour:00, so that its start and end
// differ in every locale's short time format (some show no seconds).
void DlgWriteMovie(const std::string& path, int hour, int frames)
{
    CMWFBuildFile movie;
    // The loop index is the minute, so three frames from hour 10 are stamped 10:00, 10:01 and
    // 10:02. A failed ASSERT leaves this helper only; the calling test goes on.
    for (int i = 0; i < frames; ++i) {
        const Bytes chunk = DlgFrameChunk(hour, i);
        ASSERT_TRUE(movie.AppendFrame(chunk.data(), static_cast<int>(chunk.size())));
    }
    ASSERT_TRUE(movie.WriteFile(path, {}, {}, {}, {}));
}

class SaveAVIFileDlgTest : public ::testing::Test {
protected:
    // Turns each row into "file name, blank, frame count" from columns 0 and 3. Column 0 holds the
    // whole path, which is cut to its last part so that the expected values do not depend on the
    // temporary folder.
    std::vector<std::string> Listed(CSaveAVIFileDlg& dialog) const
    {
        std::vector<std::string> rows;
        CTumbixListCtrl* list = dialog.FileList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows.push_back(std::filesystem::path(list->GetItemText(row, 0).toStdString()).filename().string() + " " +
                           list->GetItemText(row, 3).toStdString());
        return rows;
    }

    TempHome m_home;
    CScriptedMessageBoxes m_boxes;
};

TEST_F(SaveAVIFileDlgTest, MoviesAreListedByStartOnceEachAndRemoved)
{
    // The movies are written and later added out of time order, with different frame counts, so
    // that each row can be told by its count.
    DlgWriteMovie(m_home.File("ten.mwf"), 10, 3);
    DlgWriteMovie(m_home.File("eight.mwf"), 8, 2);
    DlgWriteMovie(m_home.File("nine.mwf"), 9, 4);
    std::filesystem::create_directories(m_home.File("empty"));
    {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // the dialog reads the file.
        std::ofstream(m_home.File("empty/none.mwf")) << "not a movie";
    }

    CSaveAVIFileDlg dialog;
    dialog.AddFiles({m_home.File("ten.mwf"), m_home.File("eight.mwf")});
    // Of these four names only nine.mwf adds a row: ten.mwf is already listed, one name is empty
    // and one file does not exist.
    dialog.AddFiles({m_home.File("nine.mwf"), m_home.File("ten.mwf"), "", m_home.File("missing.mwf")});
    EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"eight.mwf 2", "nine.mwf 4", "ten.mwf 3"}));
    EXPECT_FALSE(dialog.FileList()->GetItemText(0, 1).isEmpty());
    // Columns 1 and 2 are the start and end; for eight.mwf they are 8:00 and 8:01.
    EXPECT_NE(dialog.FileList()->GetItemText(0, 1), dialog.FileList()->GetItemText(0, 2));

    std::vector<std::string> names;
    std::vector<unsigned> counts;
    // The two vectors run in parallel and in list order, with full paths here, unlike the
    // shortened names of Listed.
    dialog.GetFiles(names, counts);
    EXPECT_EQ(names,
              (std::vector<std::string>{m_home.File("eight.mwf"), m_home.File("nine.mwf"), m_home.File("ten.mwf")}));
    EXPECT_EQ(counts, (std::vector<unsigned>{2, 4, 3}));

    // A file without frames is not listed, but its folder is remembered.
    dialog.AddFiles({m_home.File("empty/none.mwf")});
    EXPECT_EQ(Listed(dialog).size(), 3u);
    std::string folder;
    ASSERT_TRUE(CRegistry().ReadAVIMWFDirectory(folder));
    EXPECT_EQ(folder, m_home.File("empty"));

    // Remove File takes the marked row.
    dialog.FileList()->SetMarkedItem(1);
    // Row 1 is nine.mwf at this point. The removal also clears the mark, so the second call below
    // finds nothing to remove.
    dialog.OnRemoveFile();
    EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"eight.mwf 2", "ten.mwf 3"}));
    dialog.OnRemoveFile(); // nothing marked any more
    EXPECT_EQ(Listed(dialog).size(), 2u);

    dialog.OnRemoveAllFiles();
    EXPECT_TRUE(Listed(dialog).empty());
    // A movie removed earlier can be added again: the check for duplicates must not remember files
    // that have left the list.
    dialog.AddFiles({m_home.File("nine.mwf")});
    EXPECT_EQ(Listed(dialog), (std::vector<std::string>{"nine.mwf 4"}));
}

TEST_F(SaveAVIFileDlgTest, OkChecksRangesAsksBeforeOverwritingAndKeepsTheSettings)
{
    {
        // The inner scope ends this first dialog before the one that gets accepted is made.
        CSaveAVIFileDlg dialog;
        EXPECT_FALSE(dialog.AltTextEdit()->isEnabled());
        dialog.AltTextCheck()->click();
        EXPECT_TRUE(dialog.AltTextEdit()->isEnabled());

        // Out of range: a message, and the dialog stays.
        const std::pair<QLineEdit*, const char*> outside[] = {{dialog.MaxSizeEdit(), "4001"},
                                                              {dialog.LinesEdit(), "201"},
                                                              {dialog.LinesEdit(), "-1"},
                                                              {dialog.LinesEdit(), "two"}};
        // Both fields are put back to valid values before one is spoiled, so each message can only
        // come from the field under test.
        for (const auto& [field, text] : outside) {
            dialog.LinesEdit()->setText("2");
            dialog.MaxSizeEdit()->setText("650");
            field->setText(text);
            // -1 is neither Rejected (0) nor Accepted (1). If it is still there after accept(),
            // the dialog was not closed.
            dialog.setResult(-1);
            dialog.accept();
            EXPECT_EQ(dialog.result(), -1) << text;
            ASSERT_FALSE(m_boxes.Shown().empty());
            EXPECT_EQ(m_boxes.Shown().back().text.toStdString().find("Please enter an integer between"), 0u) << text;
        }

        // An empty name cancels.
        dialog.LinesEdit()->setText("2");
        dialog.MaxSizeEdit()->setText("650");
        dialog.setResult(-1);
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }

    const std::string existing = m_home.File("out.avi");
    {
        std::ofstream(existing) << "an older export";
    }
    CSaveAVIFileDlg dialog;
    dialog.SetFileName(existing);
    dialog.AltTextCheck()->setChecked(true);
    dialog.AltTextEdit()->setText("Depot");
    dialog.LinesEdit()->setText("2");
    dialog.MaxSizeEdit()->setText("650");
    dialog.TimeAveragingCheck()->setChecked(true);
    dialog.FilesRadio()->setChecked(true);
    // The message boxes are shared by the whole test and already hold the range messages, so the
    // question is counted from here.
    const size_t before = m_boxes.Shown().size();
    // The answer is set before accept(), because the question is asked and answered inside that
    // call.
    m_boxes.Answer(IDNO);
    dialog.setResult(-1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), -1);
    ASSERT_EQ(m_boxes.Shown().size(), before + 1);
    EXPECT_EQ(m_boxes.Shown().back().text, "The AVI file already exists. Overwrite the file?");
    EXPECT_EQ(m_boxes.Shown().back().caption, "Overwrite File");
    EXPECT_TRUE(std::filesystem::exists(existing));

    m_boxes.Answer(IDYES);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Yes deletes the old file during accept() itself, before any export has run.
    EXPECT_FALSE(std::filesystem::exists(existing));
    EXPECT_EQ(dialog.FileName(), existing);
    EXPECT_TRUE(dialog.UseAltText());
    EXPECT_EQ(dialog.AltText(), "Depot");
    EXPECT_EQ(dialog.AdditionalLines(), 2);
    EXPECT_EQ(dialog.MaxFileSizeMB(), 650);
    EXPECT_TRUE(dialog.TimeAveraging());
    EXPECT_EQ(dialog.Source(), CSaveAVIFileDlg::kFiles);

    // The next dialog starts from what was kept, with the current movie.
    CSaveAVIFileDlg next;
    EXPECT_EQ(next.NameEdit()->text().toStdString(), existing);
    EXPECT_TRUE(next.AltTextCheck()->isChecked());
    EXPECT_TRUE(next.AltTextEdit()->isEnabled());
    EXPECT_EQ(next.AltTextEdit()->text(), "Depot");
    EXPECT_EQ(next.LinesEdit()->text(), "2");
    EXPECT_EQ(next.MaxSizeEdit()->text(), "650");
    EXPECT_TRUE(next.TimeAveragingCheck()->isChecked());
    // The choice of source is not among the kept settings: the last dialog was accepted with the
    // file list chosen, yet this one does not start with it.
    EXPECT_FALSE(next.FilesRadio()->isChecked());
}

} // namespace
