#pragma once
// The browser-cache finder: lists the entries of the browsers' caches (by default only the
// Flash files) with name, size and time, previews them, copies, moves and deletes them, and
// hands the chosen Flash files to the toolbar, which plays them.
#include "app/BrowserCache.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TImageList;
class TKvFullPicture;
class TMyFlash;

// Makes the source of one search; its bodies go into `bodyFolder`.
using CacheSourceFactory = std::function<std::unique_ptr<CacheSource>(const QString& bodyFolder)>;
// The caches of the user's browsers (under the home folder).
CacheSourceFactory UserCacheSource();

// Sort keys of the list: names compare without regard to ASCII letter case, everything else
// byte by byte; -1, 0 or 1.
int CompareFinderTexts(const QString& a, const QString& b, bool ignoreAsciiCase);

// Opens the finder modally and frees it. With `fileList` the "&Open" button is shown and the
// chosen Flash files replace the list's contents; without it the button is hidden.
void ShowTempInteger(QWidget* parent, QStringList* fileList);

class TFrmTempInteger : public QDialog {
    Q_OBJECT
public:
    // Columns of recordList.
    enum { ColName, ColSize, ColTime, ColPath, ColHttp, ColNSize, ColCount };
    // Pictures of ImageList2.
    enum { PicDown, PicUp, PicFlash, PicDeleted, PicOther };
    // The picture index of a row is kept in this role of its first column.
    static constexpr int kPictureRole = Qt::UserRole + 1;

    TFrmTempInteger(QWidget* parent, QStringList* fileList, CacheSourceFactory makeSource = UserCacheSource());
    ~TFrmTempInteger() override;

    // ---- Components ----
    QWidget* Panel1 = nullptr;
    QLabel* TextTop_Lbl = nullptr;
    QLabel* TextBtm_Lbl = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QPushButton* BtnFind = nullptr;
    QPushButton* BtnStop = nullptr;
    QPushButton* BtnDelAll = nullptr;
    QPushButton* BtnDelSelect = nullptr;
    QPushButton* BtnCopy = nullptr;
    QPushButton* BtnMovie = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QWidget* Panel_Img = nullptr;
    QWidget* PnlFlash = nullptr;
    TMyFlash* FFlash = nullptr;
    TKvFullPicture* KvFullPictureBlk = nullptr;
    QLabel* Panel_R_Top = nullptr;
    QTreeWidget* recordList = nullptr;
    QLabel* LblWait = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
    TImageList* ImageList2 = nullptr;

    // ---- Handlers ----
    void BtnFindClick();
    void BtnStopClick();
    void BtnDelAllClick();
    void BtnDelSelectClick();
    // tag 0 copies, 1 moves.
    void BtnCopyClick(int tag);
    void BtnOkClick();
    void recordListClick();
    void recordListColumnClick(int column);

    // ---- State ----
    bool FStopFind = false;
    int LastSortColumn = -1;
    bool Searching() const { return FSearching; }
    // The picture shown in a column's header (-1 none).
    int HeaderPicture(int column) const;
    // The folder the bodies of the current search are written to.
    QString BodyFolder() const { return FBodyFolder; }

    void EnableButtons(bool enabled);
    void AddCacheEntry(const CacheEntry& entry);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void BuildForm();
    QTreeWidgetItem* FocusedRow() const;
    QList<QTreeWidgetItem*> SelectedRowsInOrder() const;
    void SetRowPicture(QTreeWidgetItem* row, int picture);
    void SetHeaderPicture(int column, int picture);
    void UnloadPreview();
    void ShowGauge(int maximum);
    void HideProgress();
    void DeleteEntryAndFile(const QString& url, const QString& path);
    // Removes the body folders this window made, except the one Open handed files from.
    void RemoveBodyFolders();

    QStringList* FFileList;
    CacheSourceFactory FMakeSource;
    std::unique_ptr<CacheSource> FSource;
    bool FSearching = false;
    QString FBodyFolder;
    QStringList FBodyFolders;
    QString FKeptFolder;
    QStringList FKeptFiles;
    QList<int> FHeaderPictures;
    bool FCentred = false;
};
