// The trace conformance harness: plays every movie of the corpus folder conformance/trace
// for the frames its test.toml names and compares the trace() lines with output.txt.
//
//   swf_trace_harness [--passing FILE] [--new] [--diff] [NAME...]
//
// Prints a line per test and closes with "N passed, N failed[, N skipped]". Every test
// listed in the passing file must run and pass (the exit code says whether they did);
// --new (or QM_TRACE_NEW=1) lists passing tests missing from that file; --diff prints the
// first lines that differ.
#include "HarnessCommon.h"
#include "TomlLite.h"

#include "swf/player/Player.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextStream>

#include <cmath>
#include <cstdio>

namespace {

// Scripts of the corpus never need seconds; a runaway loop is cut sooner than in a player.
constexpr int kScriptTimeLimitMs = 2000;

// Settings read from a case's test.toml by readCase. frames defaults to 1, and an epsilon below
// zero (the default) means sameLine accepts only identical lines.
struct TestCase {
    QString name, dir;
    int frames = 1;
    bool ignore = false;
    bool knownFailure = false;
    double epsilon = -1; // numbers within it count as equal (approximations)
};

// A test.toml that is missing or cannot be opened is not an error: nothing is parsed, every field
// keeps its default, and the case runs for one frame. Only a parse failure returns false, with the
// parser's message in error.
bool readCase(const QString& dir, const QString& name, TestCase& t, QString& error)
{
    t.name = name;
    t.dir = dir;
    TomlLite toml;
    QFile f(dir + QStringLiteral("/test.toml"));
    if (f.open(QIODevice::ReadOnly) && !toml.parse(QString::fromUtf8(f.readAll()))) {
        error = QStringLiteral("test.toml: ") + toml.error();
        return false;
    }
    // num_frames wins over num_ticks, and each falls through when missing or not an integer. For
    // example, only num_ticks = 5 gives 5 frames, and neither key gives 1.
    t.frames = harness::toInt(toml.value({"num_frames"}), harness::toInt(toml.value({"num_ticks"}), 1));
    t.ignore = toml.value({"ignore"}).toBool();
    const QVariant known = toml.value({"known_failure"});
    // Only a boolean true marks a known failure; a string or any other type leaves it false.
    t.knownFailure = known.typeId() == QMetaType::Bool && known.toBool();
    if (toml.has({"approximations", "epsilon"}))
        t.epsilon = toml.value({"approximations", "epsilon"}).toDouble();
    return true;
}

// Turns CRLF into LF and drops trailing empty lines, so "a\nb\n\n" and "a\r\nb" both give ["a",
// "b"]. Empty text gives an empty list, because its single empty piece is removed.
QStringList linesOf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// With an epsilon of zero or more, two lines that both parse as doubles match within it; for
// example, 0.30000000000000004 against 0.3 with epsilon 1e-9. Two NaNs are also accepted, since
// NaN never compares equal to itself. Non-numeric lines must match exactly.
bool sameLine(const QString& a, const QString& b, double epsilon)
{
    if (a == b)
        return true;
    if (epsilon < 0)
        return false;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (!okA || !okB)
        return false;
    return (std::isnan(x) && std::isnan(y)) || std::abs(x - y) <= epsilon;
}

// note carries the reason shown after FAIL or KNOWN; it stays empty on a pass.
struct Outcome {
    bool pass = false;
    QString note;
};

// Plays the movie and compares its trace with output.txt. It stops at the first line that differs,
// so a difference in line count is reported only when the shorter output agrees line for line with
// the start of the longer one.
Outcome runCase(const TestCase& t, bool diff)
{
    Outcome out;
    QFile expectedFile(t.dir + QStringLiteral("/output.txt"));
    if (!expectedFile.open(QIODevice::ReadOnly)) {
        out.note = QStringLiteral("no output.txt");
        return out;
    }
    const QStringList expected = linesOf(QString::fromUtf8(expectedFile.readAll()));
    QString traced;
    swf::Player player;
    player.setScriptTimeLimit(kScriptTimeLimitMs);
    // Each trace line is stored with a newline so that linesOf can split the text back into the
    // same lines.
    player.setTraceSink([&](const QString& line) { traced += line + QLatin1Char('\n'); });
    player.setLogSink([](const QString&) {});
    if (!player.load(t.dir + QStringLiteral("/test.swf"))) {
        out.note = QStringLiteral("movie did not load");
        return out;
    }
    QJsonArray input;
    QFile in(t.dir + QStringLiteral("/input.json"));
    // If input.json is missing, unreadable or not a JSON array, input stays empty and no events
    // are sent.
    if (in.open(QIODevice::ReadOnly))
        input = QJsonDocument::fromJson(in.readAll()).array();
    // The visual harness's frame rhythm: each tick takes its input, then runs.
    int nextEvent = 0;
    // Frame 1 is the state right after loading, so only frames 2 to N advance. Each tick sends its
    // input first. For example, frames = 3 sends input three times and advances twice.
    for (int frame = 1; frame <= t.frames; ++frame) {
        harness::sendInput(player, input, nextEvent);
        if (frame > 1)
            player.advanceFrame();
    }
    // The recorded output is UTF-8 text: a lone surrogate a movie traces was written out as
    // U+FFFD, so compare what the trace would look like once written the same way.
    for (qsizetype i = 0; i < traced.size(); ++i) {
        const QChar c = traced[i];
        // A valid high/low pair is stepped over as a whole; only an unpaired half becomes U+FFFD.
        if (c.isHighSurrogate() && i + 1 < traced.size() && traced[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            traced[i] = QChar(QChar::ReplacementCharacter);
    }
    const QStringList actual = linesOf(traced);
    const qsizetype common = std::min(expected.size(), actual.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (!sameLine(expected[i], actual[i], t.epsilon)) {
            out.note = QStringLiteral("line %1 differs").arg(i + 1);
            if (diff)
                out.note += QStringLiteral("\n    expected: %1\n    traced:   %2").arg(expected[i], actual[i]);
            return out;
        }
    }
    if (expected.size() != actual.size()) {
        out.note = QStringLiteral("%1 lines traced, %2 expected").arg(actual.size()).arg(expected.size());
        // Setting QM_TRACE_DUMP together with --diff appends the entire traced output.
        if (diff && qEnvironmentVariableIsSet("QM_TRACE_DUMP")) out.note += QLatin1Char(0x0A) + actual.join(QLatin1Char(0x0A));
        if (diff) {
            // The sizes differ, so the longer list has an entry at index common: the first extra
            // or missing line.
            const QString next = actual.size() > expected.size() ? actual[common] : expected[common];
            out.note += QStringLiteral("\n    %1 line %2: %3")
                            .arg(actual.size() > expected.size() ? QStringLiteral("extra") : QStringLiteral("missing"))
                            .arg(common + 1)
                            .arg(next);
        }
        return out;
    }
    out.pass = true;
    return out;
}

} // namespace

// Walks the corpus folders in name order, runs each case, and prints one line per case.
// Passing-list entries that fail, are skipped or are absent from the corpus are collected as
// regressions, and they alone decide the exit code.
int main(int argc, char** argv)
{
    // The offscreen platform lets the harness run without a display unless the caller chose a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments();
    args.removeFirst();
    QString passingFile;
    bool printNew = qEnvironmentVariable("QM_TRACE_NEW") == QLatin1String("1");
    bool diff = false;
    QStringList only;
    // Any argument that is not a recognised flag selects a test by name. A trailing --passing with
    // no file after it also ends up as a name.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--passing") && i + 1 < args.size())
            passingFile = args[++i];
        else if (args[i] == QLatin1String("--new"))
            printNew = true;
        else if (args[i] == QLatin1String("--diff"))
            diff = true;
        else
            only << args[i];
    }
    // QM_CORPUS overrides the corpus path built into the program.
    const QString corpus = qEnvironmentVariable("QM_CORPUS", QStringLiteral(QM_CORPUS_DIR));
    const QDir root(corpus + QStringLiteral("/conformance/trace"));
    if (!root.exists()) {
        // A missing corpus is reported as one failure, with exit code 1.
        out << "no corpus at " << root.path() << "\n0 passed, 1 failed\n";
        return 1;
    }
    QSet<QString> listed;
    if (!passingFile.isEmpty()) {
        if (!harness::readPassingList(passingFile, listed)) {
            out << "cannot read " << passingFile << "\n0 passed, 1 failed\n";
            return 1;
        }
    }

    int passed = 0, failed = 0, skipped = 0, knownTotal = 0, knownPassed = 0;
    QStringList regressions, newlyPassing;
    QSet<QString> seen;
    for (const QString& name : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!only.isEmpty() && !only.contains(name))
            continue;
        seen.insert(name);
        TestCase t;
        QString error;
        if (!readCase(root.filePath(name), name, t, error)) {
            out << "FAIL " << name << ": " << error << '\n';
            ++failed;
            if (listed.contains(name))
                regressions << name;
            continue;
        }
        // An ignored case counts as skipped, and it is a regression if the passing list names it.
        if (t.ignore) {
            out << "SKIP " << name << " (ignored by its test.toml)\n";
            ++skipped;
            if (listed.contains(name))
                regressions << name + QStringLiteral(" (skipped)");
            continue;
        }
        const Outcome o = runCase(t, diff);
        const QString note = o.note.isEmpty() ? QString() : QStringLiteral(": ") + o.note;
        // Known failures also add to the skipped count. A listed known failure is a regression
        // only when it fails.
        if (t.knownFailure) {
            // The recording player itself fails these: counted apart, never required.
            ++knownTotal;
            knownPassed += o.pass ? 1 : 0;
            ++skipped;
            out << "KNOWN " << name << (o.pass ? " (passes)" : " (fails)") << note << '\n';
            if (listed.contains(name) && !o.pass)
                regressions << name;
            continue;
        }
        if (o.pass) {
            ++passed;
            out << "PASS " << name << '\n';
            // Collected for --new: passes not yet in the passing list.
            if (!listed.contains(name))
                newlyPassing << name;
        } else {
            ++failed;
            out << "FAIL " << name << note << '\n';
            if (listed.contains(name))
                regressions << name;
        }
        out.flush();
    }
    // Absent listed names are checked only without a name filter; with one, every unselected name
    // would look missing.
    if (only.isEmpty()) {
        for (const QString& name : listed) {
            if (!seen.contains(name))
                regressions << name + QStringLiteral(" (missing from the corpus)");
        }
    }
    out << "known failures of the recording player (not counted): " << knownPassed << " of " << knownTotal
        << " pass\n";
    if (printNew && !passingFile.isEmpty()) {
        out << "passing but not in " << passingFile << ":" << (newlyPassing.isEmpty() ? " none" : "") << '\n';
        for (const QString& n : newlyPassing)
            out << "  " << n << '\n';
    }
    if (!regressions.isEmpty())
        out << "listed as passing but failed: " << regressions.join(QStringLiteral(", ")) << '\n';
    out << passed << " passed, " << failed << " failed";
    if (skipped)
        out << ", " << skipped << " skipped";
    out << '\n';
    // Failures of tests not in the passing list never change the exit code.
    return regressions.isEmpty() ? 0 : 1;
}
