#pragma once
// The download selection dialog of the dialog library: lists the files a web page capture
// fetched into the download folder with a thumbnail of each, previews the selected one,
// copies the ticked files into a folder of the user's choice, and deletes the download
// folder when it closes.
#include <QDialog>
#include <QImage>
#include <QStringList>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TImageList;
class TKvFullPicture;
class TMyFlash;
class TkvListBox;
class TkvURLLabel;

// The file name without folder, up to its first "." ("game.level.swf" gives "game").
QString FileTitle(const QString& path);
// A thumbnail: `frame` (the white picture with its dark border) with `picture` stretched
// into it two pixels inside its edges.
QImage MakeThumbnail(const QImage& frame, const QImage& picture);

class TFrmMedia : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMedia(QWidget* owner);
    ~TFrmMedia() override;

    // The full paths of the listed files; entry i belongs to list item i.
    QStringList FFiles;
    TMyFlash* FFlash;
    TImageList* ImgLstMedia;

    TKvFullPicture* KvFullPicture1;
    QLabel* LblTitle;
    QLabel* Image5;
    TkvURLLabel* kvURLLabel1;
    QGroupBox* RzGroupBox1;
    TkvListBox* kvListBox1;
    QLabel* ImageTv;
    QWidget* PnlTV;
    QPushButton* BtnSelect;
    QPushButton* BtnUnSelect;
    QLabel* Label1;
    QLineEdit* EdtPath;
    QAction* EdtPathButton;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;
    QWidget* Panel1;
    QImage ImgMidea; // the 96 x 72 frame of every thumbnail
    QImage ImageTmp; // the thumbnail being made

    void done(int result) override;

public slots:
    void FormShow();
    void kvListBox1Click();
    void BtnSelectClick();
    void BtnUnSelectClick();
    void EdtPathButtonClick();
    void BtnSaveClick();
    void BtnCancelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadDownloadedFiles();
    void AddMediaItem(const QString& path);
    void ShowMediaItem(const QString& path, const QString& title);
    void AddThumbnail(const QString& title);
    // Copies FFiles[index] into `folder`, asking first with `question` when the target exists.
    // False when a copy was tried and failed.
    bool SaveItem(int index, const QString& folder, const QString& questionStart, bool& skipped);

    bool FShown = false;
};
