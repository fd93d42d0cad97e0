/*
 * Turns a media project into a screensaver or program file, and registers screensavers with
 * xscreensaver. TPayloadBuild is used in order: Prepare writes the project file into the build
 * folder, plus thumbnails for a program, and extracts the stub from the resources. AppendPayload
 * then appends each thumbnail and movie, the project file and the index to that stub, and Cleanup
 * removes the folder. The thumbnail, name and copy helpers serve those steps and the final
 * placement of the built file. TScreenSaverInstall rewrites ~/.xscreensaver so the new entry is
 * first and selected, then starts the settings program.
 */
#include "app/MediaBuilder.h"

#include "shared/Errors.h"
#include "shared/IniFile.h"
#include "shared/Prompts.h"
#include "shared/Share.h"
#include "stubs/Payload.h"
#include "swf/player/Player.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

QString BuildFolder()
{
    return GetTempDir() + QStringLiteral("Quillmoor_Tmp") + QLatin1Char('/');
}

bool SaveResource(const QString& type, const QString& name, const QString& fileName)
{
    // Walks the resource root for a folder matching `type` without regard to case, then a file
    // matching `name` in it. The inner break ends the search because the outer loop stops once
    // `found` is set.
    QString found;
    QDirIterator types(QStringLiteral(":/"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (types.hasNext() && found.isEmpty()) {
        const QString typeDir = types.next();
        if (types.fileName().compare(type, Qt::CaseInsensitive) != 0)
            continue;
        QDirIterator names(typeDir, QDir::Files);
        while (names.hasNext()) {
            const QString path = names.next();
            if (names.fileName().compare(name, Qt::CaseInsensitive) == 0) {
                found = path;
                break;
            }
        }
    }
    if (found.isEmpty())
        return false;
    QFile in(found);
    // QSaveFile replaces `fileName` only on commit, so a failed write leaves any earlier file
    // intact.
    QSaveFile out(fileName);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = in.readAll();
    return out.write(bytes) == bytes.size() && out.commit();
}

// ---- Thumbnails ----

int ThumbnailFrame(int totalFrames)
{
    // Examples: 10 frames gives frame 4, 3 gives 0, and 1 or 0 gives 0 rather than −1.
    return qMax(0, totalFrames / 2 - 1);
}

QImage ThumbnailFramePicture()
{
    QImage frame(QStringLiteral(":/art/thumb-frame-64x48.bmp"));
    // A missing resource loads as a null image, whose size differs from 64 × 48, so the same frame
    // is drawn instead.
    if (frame.size() != QSize(kThumbWidth, kThumbHeight)) {
        // The frame picture is built in; should it be missing, draw the same frame.
        frame = QImage(kThumbWidth, kThumbHeight, QImage::Format_RGB32);
        frame.fill(QColor(0x17, 0x3f, 0x5a));
        QPainter p(&frame);
        p.fillRect(2, 2, kThumbWidth - 4, kThumbHeight - 4, Qt::white);
    }
    return frame.convertToFormat(QImage::Format_RGB32);
}

QImage MakeBmpThumbnail(const QString& moviePath)
{
    QImage thumb = ThumbnailFramePicture();
    swf::Player player;
    if (!player.load(moviePath))
        return thumb;
    player.play();
    player.gotoFrame(ThumbnailFrame(player.totalFrames()));
    // The frame is rendered at the full thumbnail size and then scaled into the 60 × 44 inside of
    // the two-pixel border.
    const QImage work = player.renderFrame(QSize(kThumbWidth, kThumbHeight));
    QPainter painter(&thumb);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(2, 2, kThumbWidth - 4, kThumbHeight - 4), work);
    return thumb;
}

bool SaveBmp24(const QImage& picture, const QString& fileName)
{
    // Qt writes 24 bits per pixel for pictures without alpha.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QSaveFile out(fileName);
    return out.open(QIODevice::WriteOnly) && rgb.save(&out, "BMP") && out.commit();
}

// ---- Names ----

QString SafeTitle(const QString& title)
{
    // Example: "  a/b " becomes "a_b". Slashes would otherwise create folders, and NUL characters
    // cannot appear in a file name.
    QString t = title.trimmed();
    t.replace(QLatin1Char('/'), QLatin1Char('_'));
    t.remove(QChar(0));
    return t;
}

QString ScreensaverFileName(const QString& folder, const QString& title)
{
    QString t = SafeTitle(title);
    // An empty title would give ".scr", a hidden file here; "." and ".." name no file.
    if (t.isEmpty() || t == QLatin1String(".") || t == QLatin1String(".."))
        t = QStringLiteral("Quillmoor");
    return AddBackslash(folder) + t + QStringLiteral(".scr");
}

QString ProgramFileName(const QString& chosen)
{
    return WithExtensionUnlessPresent(chosen, QStringLiteral(".exe"));
}

bool CopyBuiltFile(const QString& built, const QString& destination, QString& error)
{
    QFile in(built);
    QSaveFile out(destination);
    if (!in.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The built file %1 cannot be read: %2").arg(built, in.errorString());
        return false;
    }
    if (!out.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("%1 cannot be written: %2").arg(destination, out.errorString());
        return false;
    }
    // Copies in 1 MiB chunks. The loop ends on an empty read (end or read error) or a short write;
    // after a failed write QSaveFile's commit returns false, so both are caught below.
    for (;;) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (out.write(chunk) != chunk.size())
            break;
    }
    // The executable bits are added to the permissions the file already has, before commit
    // replaces the destination.
    if (in.error() != QFileDevice::NoError || !out.setPermissions(out.permissions() | QFileDevice::ExeOwner
                                                                  | QFileDevice::ExeGroup | QFileDevice::ExeOther)
        || !out.commit()) {
        error = QStringLiteral("%1 cannot be written: %2").arg(destination, out.errorString());
        return false;
    }
    return true;
}

// ---- The build ----

TPayloadBuild::TPayloadBuild(const TMediaProject& project, TBuildKind kind, QString folder)
    : FProject(project)
    , FKind(kind)
    , FFolder(AddBackslash(folder))
{
}

int TPayloadBuild::ProgressMaximum() const
{
    const int n = FProject.Count();
    // Example with 3 movies: a program gets 7 and a screensaver 4. AppendPayload steps 2n or n
    // times, leaving the last step unused here.
    return FKind == TBuildKind::Program ? 2 * n + 1 : n + 1;
}

void TPayloadBuild::Step()
{
    if (OnStep)
        OnStep();
}

bool TPayloadBuild::Prepare(QString& error)
{
    EnsureDir(FFolder);
    try {
        // WriteProjectFile reports failure by throwing EQuillmoorError, which is turned into
        // `error` here.
        FProject.WriteProjectFile(FFolder + QLatin1String(payload::kConfigName), true);
    } catch (const EQuillmoorError& e) {
        error = e.message();
        return false;
    }
    QString resource;
    if (FKind == TBuildKind::Program) {
        if (OnThumbnails)
            OnThumbnails(true);
        bool written = true;
        for (int i = 0; i < FProject.Count(); ++i) {
            const QString name = FFolder + WithoutExtension4(FProject.MediaNames[i]) + QStringLiteral(".bmp");
            // SaveBmp24 comes before `&& written`, so it runs for every movie even after one
            // fails. The failure is reported once all thumbnails have been tried.
            written = SaveBmp24(MakeBmpThumbnail(FProject.MediaPaths[i]), name) && written;
        }
        if (OnThumbnails)
            OnThumbnails(false);
        if (!written) {
            error = QStringLiteral("A thumbnail could not be written to %1.").arg(FFolder);
            return false;
        }
        // The stub's name and resource depend on the kind. Any kind other than Program, WebPage
        // included, gets the screensaver stub.
        StubFileName = FFolder + QStringLiteral("Quillmoor_Exe.exe");
        resource = QStringLiteral("SetupExe");
    } else {
        StubFileName = FFolder + QStringLiteral("Quillmoor_Scr.scr");
        resource = QStringLiteral("ScrExe");
    }
    if (!SaveResource(QStringLiteral("ExeFile"), resource, StubFileName)) {
        error = QStringLiteral("Error File!");
        return false;
    }
    return true;
}

bool TPayloadBuild::AppendEntry(const QString& path, QString& error)
{
    qint64 size = 0;
    try {
        // The size is measured before appending, so the index entry and the appended bytes can be
        // compared.
        size = FileSizeOf(path);
    } catch (const EQuillmoorError&) {
        error = QStringLiteral("The movie %1 cannot be read any more (moved or deleted?). "
                               "The build was stopped; nothing was written.")
                    .arg(path);
        return false;
    }
    // The index holds pairs in append order: the entry's name, then its size in bytes.
    PayloadIndex << MediaFileName(path) << QString::number(size);
    // The index must tell the truth: the bytes appended are exactly the size measured.
    const qint64 appended = payload::AppendFile(path, StubFileName);
    // Example: a 1000-byte movie that appends 1000 passes. A return of −1 means the append failed,
    // and 900 means the file changed meanwhile.
    if (appended != size) {
        error = appended < 0 ? QStringLiteral("%1 could not be added to the build. The build was stopped; nothing was written.").arg(path)
                             : QStringLiteral("%1 changed while it was added. The build was stopped; nothing was written.").arg(path);
        return false;
    }
    return true;
}

bool TPayloadBuild::AppendPayload(QString& error)
{
    // Cleared so that each call builds the index from scratch.
    PayloadIndex.clear();
    const QString config = FFolder + QLatin1String(payload::kConfigName);
    // The project file just written is read back (at most IniFile's size limit) for the thumbnail
    // names. An unreadable file gives an empty config.
    const payload::Config items = payload::ParseConfig([&config] {
        QFile f(config);
        return f.open(QIODevice::ReadOnly) ? f.read(IniFile::kMaxFileSize) : QByteArray();
    }());
    for (int i = 0; i < FProject.Count(); ++i) {
        if (FKind == TBuildKind::Program) {
            // Falls back to the name Prepare gave the thumbnail when the config lists fewer items
            // than the project.
            const QString item = i < items.items.size() ? items.items[i] : WithoutExtension4(FProject.MediaNames[i]);
            if (!AppendEntry(FFolder + item + QStringLiteral(".bmp"), error))
                return false;
            Step();
        }
        if (!AppendEntry(FProject.MediaPaths[i], error))
            return false;
        Step();
    }
    // The project file is the last entry, after every thumbnail and movie; the index is written
    // behind it.
    if (!AppendEntry(config, error))
        return false;
    if (!payload::WritePayloadIndex(StubFileName, PayloadIndex)) {
        error = QStringLiteral("The index could not be written to %1.").arg(StubFileName);
        return false;
    }
    return true;
}

void TPayloadBuild::Cleanup()
{
    DeleteDir(FFolder);
}

// ---- Screensaver installation ----

TScreenSaverInstall::TScreenSaverInstall()
    : ConfigPath(QDir::homePath() + QStringLiteral("/.xscreensaver"))
    , FindProgram([](const QString& program) { return QStandardPaths::findExecutable(program); })
    , StartDetached([](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    })
{
}

QString TScreenSaverInstall::SettingsProgram() const
{
    // xscreensaver-settings is preferred; xscreensaver-demo is the other name tried.
    for (const char* name : { "xscreensaver-settings", "xscreensaver-demo" }) {
        const QString found = FindProgram(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

namespace {

// The command as xscreensaver's shell reads it: single quotes, with quotes inside closed,
// escaped and reopened.
QString ShellQuoted(const QString& text)
{
    QString q = text;
    // Example: it's becomes 'it'\''s'.
    q.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

bool IsContinued(const QByteArray& line)
{
    // In the settings file, a trailing backslash continues a value on the next line.
    return line.endsWith('\\');
}

} // namespace

QByteArray TScreenSaverInstall::RegisterText(const QByteArray& current, const QString& title, const QString& fileName)
{
    QString name = title.trimmed();
    // The entry's name sits in double quotes, so a quote in the title becomes an apostrophe.
    name.replace(QLatin1Char('"'), QLatin1Char('\''));
    if (name.isEmpty())
        name = QStringLiteral("Quillmoor");
    const QByteArray command = ShellQuoted(fileName).toUtf8();
    // Example: `"My Saver" '/home/u/s.scr' -root`, with -root making the saver draw on the root
    // window.
    const QByteArray ours = "\"" + name.toUtf8() + "\" " + command + " -root";

    QList<QByteArray> lines = current.split('\n');
    // Drops the empty piece after the final newline so the join below does not add a blank line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    // The entries of the "programs" value: its lines joined, split at the "\n" that ends each.
    QList<QByteArray> entries { ours };
    QList<QByteArray> out;
    qsizetype programsAt = -1;
    bool hadMode = false, hadSelected = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray trimmed = lines[i].trimmed();
        // The mode and selection are forced wherever they appear. "selected: 0" picks the first
        // entry, which is always ours.
        if (trimmed.startsWith("mode:")) {
            out << QByteArray("mode:\t\tone");
            hadMode = true;
        } else if (trimmed.startsWith("selected:")) {
            out << QByteArray("selected:\t0");
            hadSelected = true;
        } else if (trimmed.startsWith("programs:") && programsAt < 0) {
            programsAt = out.size();
            QByteArray value = lines[i].mid(lines[i].indexOf(':') + 1);
            bool continued = IsContinued(value);
            if (continued)
                value.chop(1);
            while (continued && i + 1 < lines.size()) {
                QByteArray next = lines[++i];
                continued = IsContinued(next);
                if (continued)
                    next.chop(1);
                value += next;
            }
            qsizetype from = 0;
            // Entries are separated by the two characters backslash-n. `from <= size` lets the
            // last segment be read; the empty piece after a final separator is skipped. Any entry
            // containing the quoted command is dropped, so ours is never listed twice.
            while (from <= value.size()) {
                qsizetype end = value.indexOf("\\n", from);
                if (end < 0)
                    end = value.size();
                const QByteArray e = value.mid(from, end - from).trimmed();
                if (!e.isEmpty() && !e.contains(command))
                    entries << e;
                from = end + 2;
            }
        } else {
            out << lines[i];
        }
    }
    // The block is rebuilt with a continuation backslash on every line. The empty last line ends
    // the value, and the block goes where the old one stood or at the end.
    QList<QByteArray> programs { QByteArray("programs:\t\t\\") };
    for (const QByteArray& e : entries)
        programs << "  " + e + " \\n\\";
    programs << QByteArray();
    if (programsAt < 0)
        out << programs;
    else
        for (qsizetype k = 0; k < programs.size(); ++k)
            out.insert(programsAt + k, programs[k]);
    if (!hadMode)
        out.prepend(QByteArray("mode:\t\tone"));
    // Prepended after mode, so a file lacking both starts with "selected" and then "mode".
    if (!hadSelected)
        out.prepend(QByteArray("selected:\t0"));
    return out.join('\n') + '\n';
}

bool TScreenSaverInstall::Install(const QString& fileName, const QString& title, QString& error)
{
    const QString settings = SettingsProgram();
    // Without a settings program the config file is left untouched.
    if (settings.isEmpty()) {
        error = QStringLiteral("No xscreensaver was found on this desktop, so the screensaver could not be "
                               "installed. It was saved as %1; your desktop's own screen saver settings may "
                               "be able to run it.")
                    .arg(fileName);
        return false;
    }
    QByteArray current;
    QFile in(ConfigPath);
    if (in.exists()) {
        // A missing file counts as empty settings. An existing file that cannot be opened or
        // exceeds the size limit stops the install rather than being overwritten.
        if (!in.open(QIODevice::ReadOnly) || in.size() > IniFile::kMaxFileSize) {
            error = QStringLiteral("The xscreensaver settings %1 cannot be read.").arg(ConfigPath);
            return false;
        }
        current = in.readAll();
        in.close();
    }
    QSaveFile out(ConfigPath);
    const QByteArray text = RegisterText(current, title, fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        error = QStringLiteral("The xscreensaver settings %1 cannot be written.").arg(ConfigPath);
        return false;
    }
    // The settings program starts with no arguments; whether it starts does not change the result.
    StartDetached(settings, {});
    return true;
}

void InstallScreenSaver(const QString& fileName, const QString& title)
{
    TScreenSaverInstall install;
    QString error;
    if (!install.Install(fileName, title, error)) {
        // On failure the message is shown and SelectInExplorer is given the built file.
        ShowMsg(2, error);
        SelectInExplorer(fileName);
    }
}
