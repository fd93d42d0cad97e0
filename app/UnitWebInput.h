#pragma once
// The web page capture window: takes a page address, fetches the page, finds its .swf links
// and has the download worker fetch them while it shows the progress; at the end it opens
// the library's download selection dialog.
#include "app/HttpGet.h"
#include "app/ThreadUnit.h"

#include <QBuffer>
#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QStackedWidget;

class TFrmWebInput : public QDialog {
    Q_OBJECT
public:
    TFrmWebInput();
    ~TFrmWebInput() override;

    // Base against which the links of the page are resolved; shown on page "Two".
    QString FBaseUrl;
    // The links of the page, in order of first appearance.
    QStringList SwfUrlList;

    // What happens when the last item is done: the library's "ShowFrmMedia" (tests replace it).
    std::function<void()> ShowMedia;
    // Time-outs and limits of the page fetch and the downloads (tests shorten them).
    THttpLimits Limits;
    // The page is held in memory for the scan; a larger page fails.
    static constexpr qint64 kMaxPageBytes = 64 * 1024 * 1024;

    QStackedWidget* Notebook1;
    QWidget* PageOne;
    QWidget* PageTwo;
    // Page "One"
    QLabel* LblTitle;
    QLabel* Image4;
    QComboBox* cbURL;
    QLabel* LblErrorInfo;
    QProgressBar* ProgressBar1;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
    // Page "Two"
    QLabel* Label2;
    QLabel* PnlWeb;
    QLabel* Label3;
    QProgressBar* Gauge1;
    QLabel* Label6;
    QProgressBar* Gauge2;
    QLabel* LblCount;
    QLabel* Label4;
    QLabel* LblError;
    QPushButton* Button1;

    bool Fetching() const;

    void done(int result) override;

public slots:
    void FormActivate();
    void BtnOkClick();
    void BtnCancelClick();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Starts fetching the page of the typed address; PageFetched scans it when it is there.
    void FetchPage(const QString& address);
    void PageFetched(bool ok);
    void HandleWorkerMessage(const TDownloadMessage& message);
    void FinishCapture();
    QString HistoryPath() const;
    void WriteHistory();

    QNetworkAccessManager* FNetwork;
    THttpGet* FPageFetch = nullptr;
    QBuffer FPage;
    TWindowHandle FWnd;
    bool FActivated = false;
    bool FFinished = false;
};

// Creates the capture window, shows it modally and frees it when it closes.
void ShowWebInput();
