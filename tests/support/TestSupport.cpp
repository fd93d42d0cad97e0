/*
 * Helpers for tests: where the corpus is, pumping the event loop until a condition holds,
 * whole-file reads and writes that report through GoogleTest, a scripted Prompts, and a watcher
 * for a child process's standard error. ScriptedPrompts installs itself with setPrompts on
 * construction and clears it to null on destruction, so code under test sees it only while it
 * lives. Each prompt method records the call or takes the front of its own queue, and returns a
 * cancel-like value once that queue is empty.
 */
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QFile>
#include <gtest/gtest.h>

namespace qmtest {

QString corpusDir()
{
    const QString fromEnv = qEnvironmentVariable("QM_CORPUS");
    // The default is relative, so it resolves against the current working directory.
    return QDir::cleanPath(fromEnv.isEmpty() ? QStringLiteral("../shared/corpus") : fromEnv);
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the timeout, so a condition that already holds returns true
    // without processing any events.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Up to 10 ms of events, then a 1 ms sleep, so timers and socket signals get delivered
        // without a busy spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE is non-fatal: the test goes on with an empty array.
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as a failure as well as a failed open.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

ScriptedPrompts::ScriptedPrompts() { setPrompts(this); }
ScriptedPrompts::~ScriptedPrompts() { setPrompts(nullptr); }

void ScriptedPrompts::message(QWidget*, Icon icon, const QString& caption, const QString& text)
{
    messages.push_back({ icon, caption, text });
}

Prompts::Answer ScriptedPrompts::question(QWidget*, Icon icon, const QString& caption, const QString& text)
{
    questions.push_back({ icon, caption, text });
    // The question is still recorded when the script has run out.
    if (answers.empty())
        return Answer::Closed;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

bool ScriptedPrompts::inputBox(QWidget*, const QString&, const QString&, QString& value)
{
    // On cancel, `value` keeps what the caller put in it.
    if (inputs.empty())
        return false;
    value = inputs.front();
    inputs.pop_front();
    return true;
}

QStringList ScriptedPrompts::openFiles(QWidget*, const QString&, const QString&, const QString&, bool)
{
    if (fileChoices.empty())
        return {};
    QStringList v = fileChoices.front();
    fileChoices.pop_front();
    return v;
}

QString ScriptedPrompts::saveFile(QWidget*, const QString&, const QString&, const QString&)
{
    if (saveChoices.empty())
        return {};
    QString v = saveChoices.front();
    saveChoices.pop_front();
    return v;
}

QString ScriptedPrompts::saveFileFiltered(QWidget* parent, const QString& caption, const QString& suggested,
                                          const QString& filter, int& filterIndex)
{
    // filterIndex is left as the caller set it when no filter choice is queued.
    const QString chosen = saveFile(parent, caption, suggested, filter);
    if (!saveFilterChoices.empty()) {
        filterIndex = saveFilterChoices.front();
        saveFilterChoices.pop_front();
    }
    return chosen;
}

QString ScriptedPrompts::chooseFolder(QWidget*, const QString&, const QString&)
{
    if (folderChoices.empty())
        return {};
    QString v = folderChoices.front();
    folderChoices.pop_front();
    return v;
}

bool waitForStderrText(QProcess& process, QByteArray& collected, const QByteArray& text, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Output is read before the state is checked, so text written just before the process
        // exits is still seen.
        collected += process.readAllStandardError();
        if (collected.contains(text))
            return true;
        if (process.state() == QProcess::NotRunning)
            return false;
        // Each wait is at most 100 ms, so the timeout is checked at least that often.
        process.waitForReadyRead(100);
    }
    return false;
}

} // namespace qmtest
