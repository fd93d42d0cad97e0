// qmtool capture: a web page capture without windows. Fetches the page, finds its .swf
// links, downloads them with the download worker into the download folder, and with --to
// saves them into a folder that joins the recent save folders.
#include "Command.h"

#include "app/HttpGet.h"
#include "app/ThreadUnit.h"
#include "app/WebCapture.h"
#include "shared/CaptureFiles.h"
#include "shared/Errors.h"
#include "shared/Share.h"

#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>

namespace {

// Limit on the page body: 64 MiB, which is 67,108,864 bytes.
constexpr qint64 kMaxPageBytes = 64 * 1024 * 1024;

// Receives the worker's messages and writes a line per finished item.
class ProgressPrinter : public QObject {
public:
    ProgressPrinter(int total, QTextStream& out) : FTotal(total), FOut(out) {}
    // StartDownload hands Handle to the worker, which may keep it. The destructor calls Release on
    // it before this printer is destroyed.
    ~ProgressPrinter() override { Handle->Release(); }

    TWindowHandle Handle = std::make_shared<TMessageTarget>(this);
    int Done = 0;
    int Failed = 0;

protected:
    bool event(QEvent* e) override
    {
        // The error text is not printed here. It is stored and shown on the next ITEMDONE line,
        // then cleared, so it is reported against the item that finishes next.
        if (e->type() == QEvent::Type(WM_DOWNLOAD_ERROR)) {
            const auto* m = static_cast<TDownloadMessage*>(e);
            // Failed is set to the count the worker sends in LParam rather than counted here.
            Failed = int(m->LParam);
            FError = m->Text.isEmpty() ? QStringLiteral("failed") : m->Text;
            return true;
        }
        if (e->type() == QEvent::Type(WM_DOWNLOAD_ITEMDONE)) {
            const auto* m = static_cast<TDownloadMessage*>(e);
            ++Done;
            // Produces a line such as "[2/5] NAME: ok", or "failed (TEXT)" when an error came
            // before it.
            FOut << '[' << Done << '/' << FTotal << "] " << m->Text << ": "
                 << (FError.isEmpty() ? QStringLiteral("ok") : QStringLiteral("failed (%1)").arg(FError)) << '\n';
            FOut.flush();
            FError.clear();
            return true;
        }
        return QObject::event(e);
    }

private:
    int FTotal;
    QTextStream& FOut;
    QString FError;
};

// Copies the listed files into `dir`; existing files are kept unless `replace`. Returns the
// number of files that could not be copied.
int saveFiles(const QString& listPath, const QString& dir, bool replace, QTextStream& out, QTextStream& err)
{
    // Paths are compared without regard to case, so two entries that differ only in case are
    // copied once. Listed paths that are not files are skipped without being counted.
    QStringList seen;
    int saved = 0, kept = 0, failed = 0;
    for (const QString& path : ReadTextLines(listPath)) {
        if (seen.contains(path, Qt::CaseInsensitive) || !QFileInfo(path).isFile())
            continue;
        seen << path;
        const QString target = AddBackslash(dir) + QFileInfo(path).fileName();
        // An existing target is counted as kept, not as failed, so it does not affect the exit
        // status.
        if (QFileInfo::exists(target) && !replace) {
            out << target << ": exists, kept (--replace replaces it)\n";
            ++kept;
            continue;
        }
        if (!CopyReplacing(path, target)) {
            err << "qmtool capture: cannot save " << target << '\n';
            ++failed;
            continue;
        }
        ++saved;
    }
    // For example: "3 files saved to DIR, 1 kept".
    out << saved << (saved == 1 ? " file" : " files") << " saved to " << dir;
    if (kept)
        out << ", " << kept << " kept";
    out << '\n';
    return failed;
}

int runCapture(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QString address, saveDir;
    bool replace = false;
    // Any unrecognised argument clears the address and ends the loop, so the check below reports a
    // usage error.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--to") && i + 1 < args.size())
            saveDir = args[++i];
        else if (args[i] == QLatin1String("--replace"))
            replace = true;
        else if (address.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            address = args[i];
        else
            address.clear(), i = int(args.size()); // anything else is a usage error
    }
    if (address.isEmpty()) {
        err << "usage: qmtool capture URL [--to DIR [--replace]]\n";
        return 2;
    }
    // The save folder is made absolute and checked before anything is fetched. RecentFolderCount
    // is called here so that an error from the recent folders is reported before any download
    // starts.
    if (!saveDir.isEmpty()) {
        saveDir = QFileInfo(saveDir).absoluteFilePath();
        if (InsideDownloadFolder(saveDir)) {
            err << "qmtool capture: " << saveDir << " is inside the download folder, which is deleted after saving\n";
            return 2;
        }
        try {
            RecentFolderCount();
        } catch (const EQuillmoorError& e) {
            err << "qmtool capture: " << e.message() << '\n';
            return 1;
        }
        if (!QDir().mkpath(saveDir)) {
            err << "qmtool capture: cannot create " << saveDir << '\n';
            return 1;
        }
    }

    // The page.
    const QString base = BaseUrlFromAddress(address);
    QNetworkAccessManager network;
    QBuffer page;
    page.open(QIODevice::WriteOnly);
    THttpLimits pageLimits;
    pageLimits.maxBodyBytes = kMaxPageBytes;
    QString error;
    // Fetches the page in a blocking call, with the body capped at kMaxPageBytes.
    if (!HttpGetBlocking(network, QUrl(PageAddress(address), QUrl::TolerantMode), page, pageLimits, {}, {}, &error)) {
        err << "qmtool capture: cannot fetch " << PageAddress(address) << ": " << error << '\n';
        return 1;
    }
    QStringList links;
    ExtractSwfLinks(PageText(page.data()), base, links);
    out << links.size() << (links.size() == 1 ? " link" : " links") << " on " << PageAddress(address) << '\n';
    if (links.isEmpty()) {
        out << "0 downloaded, 0 failed\n";
        return 0;
    }

    // The downloads.
    const QString folder = DownloadFolder();
    EnsureDir(folder);
    // The link list is written into the download folder before the worker starts.
    WriteTextLines(folder + LinkListFileName(), links);
    ProgressPrinter printer(int(links.size()), out);
    QEventLoop loop;
    StartDownload(links, folder, printer.Handle);
    // The loop waits until every link has reported done and the worker has stopped. processEvents
    // waits up to 50 ms per pass and delivers the worker's messages to the printer.
    while (printer.Done < links.size() || DownloadRunning())
        loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
    // For example, 5 links with Failed at 2 give 3 downloaded.
    const int downloaded = int(links.size()) - printer.Failed;
    out << downloaded << " downloaded, " << printer.Failed << " failed\n";

    if (saveDir.isEmpty()) {
        if (downloaded > 0)
            out << "files in " << folder << '\n';
        return printer.Failed ? 1 : 0;
    }
    // Files are saved from the download list in the download folder, not from the link list.
    const int notSaved = saveFiles(folder + DownloadListFileName(), saveDir, replace, out, err);
    try {
        RememberSaveFolder(saveDir);
    } catch (const EQuillmoorError& e) {
        err << "qmtool capture: " << e.message() << '\n';
        return 1;
    }
    // If any file was not saved, the download folder is kept and the command returns 1. Otherwise
    // the folder is deleted below.
    if (notSaved) {
        err << "qmtool capture: the downloads stay in " << folder << '\n';
        return 1;
    }
    DeleteDir(folder);
    return printer.Failed ? 1 : 0;
}

// Registers the command under the name "capture" with its usage text and handler.
QmCommandRegistration reg({ "capture", "URL [--to DIR [--replace]]",
                            "fetch a web page and download its .swf links (a line per item and a summary); "
                            "--to saves them into DIR, which joins the recent save folders",
                            &runCapture });

} // namespace
