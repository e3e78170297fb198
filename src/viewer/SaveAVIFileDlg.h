#pragma once

#include "platform/DateTime.h"

#include <QDialog>

#include <string>
#include <vector>

class CTumbixListCtrl;
class QCheckBox;
class QLineEdit;
class QRadioButton;

// The modal dialog "Save AVI File": the AVI file's name, an alternate
// caption text, additional text lines under the picture, the maximum file
// size, time averaging, and the source: the current movie or a list of
// movie files kept in the order of their start times. Its settings are kept
// in the settings store. The main view reads the values after OK.
class CSaveAVIFileDlg : public QDialog {
    Q_OBJECT
public:
    enum ESource { kCurrentMovie = 0, kFiles = 1 };

    explicit CSaveAVIFileDlg(QWidget* parent = nullptr);

    // The values, as taken at OK.
    const std::string& FileName() const { return m_fileName; }
    bool UseAltText() const { return m_bUseAltText; }
    const std::string& AltText() const { return m_altText; }
    int AdditionalLines() const { return m_additionalLines; }
    int MaxFileSizeMB() const { return m_maxFileSizeMB; }
    bool TimeAveraging() const { return m_bTimeAveraging; }
    int Source() const { return m_source; }
    void GetFiles(std::vector<std::string>& names, std::vector<unsigned>& imageCounts) const;

    // Handlers, as the buttons call them. The file dialogs hand their
    // choice to SetFileName and AddFiles.
    void OnBrowse();
    void OnAddFile();
    void AddFiles(const std::vector<std::string>& paths);
    // Removes the marked file of the list.
    void OnRemoveFile();
    void OnRemoveAllFiles();
    void OnAlternateText();
    void SetFileName(const std::string& path);

    QLineEdit* NameEdit() const { return m_name; }
    QCheckBox* AltTextCheck() const { return m_useAlt; }
    QLineEdit* AltTextEdit() const { return m_alt; }
    QLineEdit* LinesEdit() const { return m_lines; }
    QLineEdit* MaxSizeEdit() const { return m_maxSize; }
    QCheckBox* TimeAveragingCheck() const { return m_averaging; }
    QRadioButton* FilesRadio() const { return m_files; }
    CTumbixListCtrl* FileList() const { return m_list; }

    // A movie file's first and last frame times and frame count; false when
    // it cannot be read or holds no frame.
    static bool ScanMovieFile(const std::string& path, CDateTime& start, CDateTime& end, unsigned& images);

    // OK: takes and checks the values, keeps them in the settings store.
    void accept() override;

private:
    struct SMovie {
        std::string name;
        CDateTime start;
        CDateTime end;
        unsigned images = 0;
    };

    void OnInitDialog();
    void FillFileList();
    // The number in the field, or a message naming the range.
    bool ReadNumber(QLineEdit* field, int lowest, int highest, int& value);

    QLineEdit* m_name;
    QCheckBox* m_useAlt;
    QLineEdit* m_alt;
    QLineEdit* m_lines;
    QLineEdit* m_maxSize;
    QCheckBox* m_averaging;
    QRadioButton* m_current;
    QRadioButton* m_files;
    CTumbixListCtrl* m_list;
    int m_addOption = 0;
    int m_removeOption = 0;
    int m_removeAllOption = 0;

    std::vector<SMovie> m_movies;
    std::string m_fileName;
    bool m_bUseAltText = false;
    std::string m_altText;
    int m_additionalLines = 0;
    int m_maxFileSizeMB = 0;
    bool m_bTimeAveraging = false;
    int m_source = kCurrentMovie;
};
