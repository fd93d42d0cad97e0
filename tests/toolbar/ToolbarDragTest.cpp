// Dragging the toolbar on a real X server, with the openbox window manager and without any:
// the toolbar must end where the mouse took it. Needs Xvfb and xdotool (and openbox for the
// case with a window manager); each case is skipped when its programs are not installed.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>

namespace {

// A process the test started and ends itself.
struct Started {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~Started()
    {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(2000)) {
                process->kill();
                process->waitForFinished(2000);
            }
        }
    }
};

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class ToolbarDragTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        xvfb = QStandardPaths::findExecutable("Xvfb");
        xdotool = QStandardPaths::findExecutable("xdotool");
        openbox = QStandardPaths::findExecutable("openbox");
        if (xvfb.isEmpty() || xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/deps.sh installs them)";
        if (GetParam() && openbox.isEmpty())
            GTEST_SKIP() << "openbox is needed for the case with a window manager";
    }

    // Starts a fresh X server on a free display and returns its name (":N").
    QString startServer()
    {
        // -displayfd: the server takes the first free display and writes its number there.
        server.process->start(xvfb, { "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp" });
        if (!server.process->waitForStarted(5000))
            return {};
        QByteArray out;
        waitUntil([&] {
            server.process->waitForReadyRead(50);
            out += server.process->readAllStandardOutput();
            return out.contains('\n') || server.process->state() == QProcess::NotRunning;
        }, 10000);
        const QByteArray number = out.trimmed();
        return number.isEmpty() ? QString() : ":" + QString::fromLatin1(number);
    }

    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("WAYLAND_DISPLAY");
        return env;
    }

    QString runXdotool(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(displayEnvironment());
        p.start(xdotool, args);
        p.waitForFinished(5000);
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

    // The last place the toolbar reported.
    QPoint reportedPlace()
    {
        hostOutput += QString::fromLocal8Bit(host.process->readAllStandardOutput());
        const auto lines = hostOutput.split('\n', Qt::SkipEmptyParts);
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            const auto m = QRegularExpression(R"(^pos (-?\d+) (-?\d+)$)").match(lines[i].trimmed());
            if (m.hasMatch())
                return QPoint(m.captured(1).toInt(), m.captured(2).toInt());
        }
        return QPoint(INT_MIN, INT_MIN);
    }

    QString xvfb, xdotool, openbox, display, hostOutput;
    Started server, windowManager, host;
};

TEST_P(ToolbarDragTest, ToolbarEndsWhereTheMouseTookIt)
{
    const bool withWindowManager = GetParam();
    display = startServer();
    ASSERT_FALSE(display.isEmpty()) << "the X server did not start";
    if (withWindowManager) {
        windowManager.process->setProcessEnvironment(displayEnvironment());
        windowManager.process->start(openbox, {});
        ASSERT_TRUE(windowManager.process->waitForStarted(5000));
        // openbox needs a moment to take the screen over; the toolbar must come after it.
        QThread::msleep(1000);
        ASSERT_EQ(windowManager.process->state(), QProcess::Running) << "openbox ended";
    }

    QTemporaryDir dir;
    const QString config = dir.filePath("config.ini");
    qmtest::writeFile(config, "[App]\nFlag=1\nLeft=300\nTop=200\n");
    host.process->setProcessEnvironment(displayEnvironment());
    host.process->setProcessChannelMode(QProcess::SeparateChannels);
    host.process->start(QStringLiteral(QM_DRAG_HOST), { config });
    ASSERT_TRUE(host.process->waitForStarted(5000));
    ASSERT_TRUE(waitUntil([&] {
        host.process->waitForReadyRead(50);
        return reportedPlace() == QPoint(300, 200);
    }, 10000)) << "the toolbar did not show at its stored place; output: " << hostOutput.toStdString()
               << QString::fromLocal8Bit(host.process->readAllStandardError()).toStdString();
    QThread::msleep(300); // mapped and settled

    // Press on the picture (not on a button), drag in steps, release.
    const QPoint grip(300 + 50, 200 + 35);
    const QPoint delta(410, 260);
    runXdotool({ "mousemove", QString::number(grip.x()), QString::number(grip.y()) });
    QThread::msleep(150);
    runXdotool({ "mousedown", "1" });
    QThread::msleep(150);
    for (int step = 1; step <= 8; ++step) {
        const QPoint at = grip + delta * step / 8;
        runXdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()) });
        QThread::msleep(60);
    }
    QThread::msleep(150);
    runXdotool({ "mouseup", "1" });

    const QPoint expected = QPoint(300, 200) + delta;
    EXPECT_TRUE(waitUntil([&] {
        host.process->waitForReadyRead(50);
        return reportedPlace() == expected;
    }, 5000)) << "the toolbar reported " << reportedPlace().x() << "," << reportedPlace().y();
    // The place on the X screen itself, as the server knows it.
    const QString search = runXdotool({ "search", "--name", "^Quillmoor$" });
    ASSERT_FALSE(search.isEmpty());
    const QString geometry = runXdotool({ "getwindowgeometry", search.split('\n').first() });
    const auto m = QRegularExpression(R"(Position: (-?\d+),(-?\d+))").match(geometry);
    ASSERT_TRUE(m.hasMatch()) << geometry.toStdString();
    EXPECT_EQ(QPoint(m.captured(1).toInt(), m.captured(2).toInt()), expected) << geometry.toStdString();
}

INSTANTIATE_TEST_SUITE_P(X11, ToolbarDragTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithOpenbox") : std::string("WithoutWindowManager");
                         });

} // namespace
