// The visual conformance harness: plays every movie of the corpus folder
// conformance/visual by its test.toml and compares the stage with the expected pictures.
//
//   swf_visual_harness [--passing FILE] [--new] [--save DIR] [NAME...]
//
// Prints a line per test and closes with "N passed, N failed[, N skipped]". Tests listed
// in the passing file must pass (the exit code says whether they did): a listed name that
// is not in the corpus, is ignored by its test.toml or is marked a known failure fails the
// run as well. --new (or the environment variable QM_VISUAL_NEW=1) lists passing tests
// missing from that file. --save writes the pictures drawn, for looking at failures.
// "[plain]" marks movies without scripts. A test whose expected pictures a picture of the
// bare background would pass proves nothing about drawing: it is reported as VACUOUS and
// counted apart.
#include "HarnessCommon.h"
#include "TomlLite.h"

#include "swf/format/Reader.h"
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

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace {

// One rule for a comparison: a channel value is an outlier when it differs from the expected one
// by more than `tolerance`, and the check holds while the outliers number at most `maxOutliers`.
// The count is taken over channel values, not pixels, so it can reach width × height × 4.
struct Check {
    int tolerance = 0;
    qint64 maxOutliers = 0;
};

// One expected picture, `<name>.expected.png` in the test folder. It is taken when the frame loop
// reaches `trigger`, and every one of its checks must hold.
struct Comparison {
    QString name;
    int trigger = 0;
    std::vector<Check> checks;
    bool knownFailure = false;
};

struct TestCase {
    QString name;
    QString dir;
    int frames = 1;
    bool ignore = false;
    bool knownFailure = false;
    bool video = false;
    swf::Quality quality = swf::Quality::High;
    QSize viewport;
    std::vector<Comparison> comparisons;
    QJsonArray input;
};

// A missing test.toml is not an error: the parser stays empty and every field keeps its default
// (one frame, high quality, no viewport, no comparisons). Only a test.toml that fails to parse
// returns false with `error` set. A missing input.json leaves `input` empty, and so does one that
// is not a JSON array.
bool readCase(const QString& dir, const QString& name, TestCase& t, QString& error)
{
    t.name = name;
    t.dir = dir;
    TomlLite toml;
    QFile f(dir + QStringLiteral("/test.toml"));
    if (f.open(QIODevice::ReadOnly)) {
        if (!toml.parse(QString::fromUtf8(f.readAll()))) {
            error = QStringLiteral("test.toml: ") + toml.error();
            return false;
        }
    }
    // num_frames wins over num_ticks. For example, a file with only num_ticks = 5 gives 5 frames,
    // and one with neither gives 1.
    t.frames = harness::toInt(toml.value({"num_frames"}), harness::toInt(toml.value({"num_ticks"}), 1));
    t.ignore = toml.value({"ignore"}).toBool();
    // Only a real boolean true marks a known failure. A string "true" or a number leaves it false,
    // because the type is checked before the value.
    t.knownFailure = toml.value({"known_failure"}).typeId() == QMetaType::Bool && toml.value({"known_failure"}).toBool();
    t.video = toml.value({"player_options", "with_video"}).toBool();
    if (toml.value({"player_options", "with_renderer", "quality"}).toString() == QLatin1String("low"))
        t.quality = swf::Quality::Low;
    // The player_options table is read first and the top-level table second, so a valid top-level
    // pair overrides the other. A pair with a missing or non-positive side is skipped, and an
    // invalid viewport makes runCase fall back to the stage size.
    for (const QStringList& base : {QStringList{"player_options", "viewport_dimensions"}, QStringList{"viewport_dimensions"}}) {
        const int w = harness::toInt(toml.value(base + QStringList{"width"}), 0);
        const int h = harness::toInt(toml.value(base + QStringList{"height"}), 0);
        if (w > 0 && h > 0)
            t.viewport = QSize(w, h);
    }
    // Each table under image_comparisons becomes one comparison, in the order that `children`
    // returns.
    for (const QString& c : toml.children({"image_comparisons"})) {
        Comparison cmp;
        cmp.name = c;
        const QStringList base{"image_comparisons", c};
        // A comparison without a trigger defaults to `t.frames`, so it is taken at the test's last
        // frame.
        cmp.trigger = harness::toInt(toml.value(base + QStringList{"trigger"}), t.frames);
        const QVariant known = toml.value(base + QStringList{"known_failure"});
        cmp.knownFailure = known.typeId() == QMetaType::Bool && known.toBool();
        const QStringList checks = toml.children(base + QStringList{"checks"});
        // Without a checks table, the comparison's own tolerance and max_outliers form its single
        // check. When both are absent they give 0 and 0, which means an exact match.
        if (checks.isEmpty()) {
            cmp.checks.push_back({harness::toInt(toml.value(base + QStringList{"tolerance"}), 0),
                                  toml.value(base + QStringList{"max_outliers"}).toLongLong()});
        } else {
            for (const QString& i : checks) {
                const QStringList cb = base + QStringList{"checks", i};
                cmp.checks.push_back({harness::toInt(toml.value(cb + QStringList{"tolerance"}), 0),
                                      toml.value(cb + QStringList{"max_outliers"}).toLongLong()});
            }
        }
        t.comparisons.push_back(cmp);
    }
    QFile in(dir + QStringLiteral("/input.json"));
    if (in.open(QIODevice::ReadOnly))
        t.input = QJsonDocument::fromJson(in.readAll()).array();
    return true;
}

// Whether a movie carries scripts: frame actions, init actions, button or clip event actions,
// or ActionScript 3 byte code, anywhere (sprites included).
bool hasScripts(const std::vector<swf::Tag>& tags)
{
    for (const swf::Tag& tag : tags) {
        if (std::holds_alternative<swf::DoAction>(tag.body) || std::holds_alternative<swf::DoInitAction>(tag.body) ||
            std::holds_alternative<swf::DoAbc>(tag.body))
            return true;
        if (const auto* b = std::get_if<swf::DefineButton>(&tag.body); b && !b->actions.empty())
            return true;
        if (const auto* p = std::get_if<swf::PlaceObject>(&tag.body); p && !p->clipActions.empty())
            return true;
        // Recursing into a sprite's own tag list makes a script nested at any depth count for the
        // whole movie.
        if (const auto* s = std::get_if<swf::DefineSprite>(&tag.body); s && hasScripts(s->tags))
            return true;
    }
    return false;
}

// Channel values off by more than `tolerance`, or -1 when the sizes differ.
qint64 outliers(const QImage& actual, const QImage& expected, int tolerance)
{
    // The -1 sentinel lets passesChecks tell a size mismatch from a count of outliers. A mismatch
    // fails at once, whatever maxOutliers allows.
    if (actual.size() != expected.size())
        return -1;
    qint64 count = 0;
    for (int y = 0; y < actual.height(); ++y) {
        const uchar* a = actual.constScanLine(y);
        const uchar* e = expected.constScanLine(y);
        // The loop walks width × 4 bytes of each scan line, so it relies on both images being
        // 4-byte RGBA, which runCase ensures by converting. Alpha is counted too: a pixel off in
        // all four channels adds 4. Scan lines are read one by one so that row padding is skipped.
        for (int x = 0; x < actual.width() * 4; ++x) {
            if (std::abs(int(a[x]) - int(e[x])) > tolerance)
                ++count;
        }
    }
    return count;
}

struct Outcome {
    bool pass = true;
    // The flag is set only when the test has comparisons and the plain background colour also
    // passed every one of them that was checked.
    bool vacuous = false; // a bare background passes every comparison too
    QStringList notes;
};

// Whether `actual` passes every check of `c` against `expected`; notes say why not.
bool passesChecks(const Comparison& c, const QImage& actual, const QImage& expected, QStringList* notes)
{
    bool pass = true;
    // Every check is evaluated, even after one fails, so the notes list each failing tolerance. A
    // size mismatch returns at once, since every check would report the same thing.
    for (const Check& check : c.checks) {
        const qint64 off = outliers(actual, expected, check.tolerance);
        if (off < 0) {
            if (notes)
                *notes << QStringLiteral("%1: drawn %2x%3, expected %4x%5")
                              .arg(c.name)
                              .arg(actual.width())
                              .arg(actual.height())
                              .arg(expected.width())
                              .arg(expected.height());
            return false;
        }
        if (off > check.maxOutliers) {
            pass = false;
            if (notes)
                *notes << QStringLiteral("%1: %2 channel values off by more than %3 (allowed %4)")
                              .arg(c.name)
                              .arg(off)
                              .arg(check.tolerance)
                              .arg(check.maxOutliers);
        }
    }
    return pass;
}

// The loop runs only up to the highest trigger, and at least one frame, rendering just at trigger
// frames. For example, triggers 3 and 10 give ten ticks with pictures taken at 3 and 10, and
// nothing after tick 10 runs. Each rendered frame is also compared as a bare background to decide
// whether the test is vacuous.
Outcome runCase(const TestCase& t, const QString& saveDir)
{
    Outcome out;
    swf::Player player;
    if (!player.load(t.dir + QStringLiteral("/test.swf"))) {
        out.pass = false;
        out.notes << QStringLiteral("movie did not load");
        return out;
    }
    player.setQuality(t.quality);
    const QSize size = t.viewport.isValid() ? t.viewport : player.stageSize();
    if (t.comparisons.empty())
        out.notes << QStringLiteral("no picture to compare");
    int nextEvent = 0;
    bool bareFails = false;
    int lastTrigger = 0;
    for (const Comparison& c : t.comparisons)
        lastTrigger = std::max(lastTrigger, c.trigger);
    for (int frame = 1; frame <= std::max(1, lastTrigger); ++frame) {
        // Each tick takes the input up to its Wait, then runs the frame (the first frame
        // ran when the movie loaded).
        harness::sendInput(player, t.input, nextEvent);
        // Frame 1 is not advanced because loading the movie already ran it; input for tick 1 is
        // still sent first.
        if (frame > 1)
            player.advanceFrame();
        for (const Comparison& c : t.comparisons) {
            if (c.trigger != frame)
                continue;
            // Converting to RGBA8888 gives the rendered picture the same byte layout as the
            // expected one, which the outlier count walks byte by byte.
            const QImage actual = player.renderFrame(size).convertToFormat(QImage::Format_RGBA8888);
            if (!saveDir.isEmpty())
                actual.save(saveDir + QLatin1Char('/') + t.name + QLatin1Char('.') + c.name + QStringLiteral(".png"));
            QImage expected(t.dir + QLatin1Char('/') + c.name + QStringLiteral(".expected.png"));
            if (expected.isNull()) {
                out.pass = false;
                out.notes << c.name + QStringLiteral(": no expected picture");
                // A missing expected picture fails the test, but the other comparisons still run.
                // The bare-background probe is skipped for it, so it cannot make the test
                // non-vacuous.
                continue;
            }
            expected = expected.convertToFormat(QImage::Format_RGBA8888);
            if (!passesChecks(c, actual, expected, &out.notes))
                out.pass = false;
            // The colour is unpacked with red in the low byte, green next and blue in bits 16–23.
            // The bare picture has the actual picture's size, so a size mismatch fails the bare
            // probe as well.
            const std::uint32_t bgr = player.backgroundColor();
            QImage bare(actual.size(), QImage::Format_RGBA8888);
            bare.fill(QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF));
            if (!passesChecks(c, bare, expected, nullptr))
                bareFails = true;
        }
    }
    out.vacuous = !t.comparisons.empty() && !bareFails;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QStringList args = app.arguments();
    args.removeFirst();
    QString passingFile, saveDir;
    // QM_VISUAL_NEW=1 works like --new. Both only print something when a passing file is given
    // too.
    bool printNew = qEnvironmentVariable("QM_VISUAL_NEW") == QLatin1String("1");
    QStringList only;
    // Any argument that is not a known option counts as a test name, and so does a trailing
    // --passing or --save that has no value.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--passing") && i + 1 < args.size())
            passingFile = args[++i];
        else if (args[i] == QLatin1String("--save") && i + 1 < args.size())
            saveDir = args[++i];
        else if (args[i] == QLatin1String("--new"))
            printNew = true;
        else
            only << args[i];
    }
    // QM_CORPUS overrides the corpus folder built into the program. A corpus without
    // conformance/visual ends the run with exit code 1.
    const QString corpus = qEnvironmentVariable("QM_CORPUS", QStringLiteral(QM_CORPUS_DIR));
    const QDir root(corpus + QStringLiteral("/conformance/visual"));
    if (!root.exists()) {
        out << "no corpus at " << root.path() << "\n0 passed, 0 failed\n";
        return 1;
    }
    QSet<QString> listed;
    if (!passingFile.isEmpty()) {
        if (!harness::readPassingList(passingFile, listed)) {
            out << "cannot read " << passingFile << '\n';
            return 1;
        }
    }
    if (!saveDir.isEmpty())
        QDir().mkpath(saveDir);

    int passed = 0, failed = 0, skipped = 0;
    int plainTotal = 0, plainPassed = 0, knownTotal = 0, knownPassed = 0, vacuousTotal = 0, vacuousPassed = 0;
    QStringList regressions, newlyPassing;
    const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // A listed name that is missing from the corpus fails only when it falls inside the selected
    // names, so running a few named tests does not report the whole list.
    for (const QString& name : listed) {
        if (!names.contains(name) && (only.isEmpty() || only.contains(name))) {
            out << "FAIL " << name << ": listed as passing but not in the corpus\n";
            ++failed;
            regressions << name;
        }
    }
    for (const QString& name : names) {
        if (!only.isEmpty() && !only.contains(name))
            continue;
        TestCase t;
        QString error;
        const QString dir = root.filePath(name);
        if (!readCase(dir, name, t, error)) {
            out << "FAIL " << name << ": " << error << '\n';
            ++failed;
            if (listed.contains(name))
                regressions << name;
            continue;
        }
        // An ignored test counts as skipped, not failed. If it is listed as passing, it is still a
        // regression and sets the exit code.
        if (t.ignore) {
            out << "SKIP " << name << " (ignored by its test.toml)\n";
            ++skipped;
            if (listed.contains(name))
                regressions << name;
            continue;
        }
        // A test counts as a known failure if test.toml marks it or any one of its comparisons.
        bool known = t.knownFailure;
        for (const Comparison& c : t.comparisons)
            known = known || c.knownFailure;
        const swf::Movie movie = swf::readMovieFile((dir + QStringLiteral("/test.swf")).toStdString());
        // A movie whose header cannot be read is never counted as plain.
        const bool plain = movie.headerValid && !hasScripts(movie.tags);

        const Outcome o = runCase(t, saveDir);
        const QString notes = o.notes.isEmpty() ? QString() : QStringLiteral(": ") + o.notes.join(QStringLiteral("; "));
        // Known failures still run so that their state is shown, but they count as skipped. A
        // listed known failure is a regression even when it passes.
        if (known) {
            ++knownTotal;
            knownPassed += o.pass ? 1 : 0;
            ++skipped;
            out << "KNOWN " << name << (o.pass ? " (passes)" : " (fails)") << notes << '\n';
            if (listed.contains(name))
                regressions << name;
            continue;
        }
        // Vacuous tests count in neither passed nor failed, and are never offered as newly
        // passing. A listed one regresses only when it fails.
        if (o.vacuous) {
            ++vacuousTotal;
            vacuousPassed += o.pass ? 1 : 0;
            out << "VACUOUS " << name << (plain ? " [plain]" : "") << (o.pass ? " (passes)" : " (fails)") << notes
                << '\n';
            if (!o.pass && listed.contains(name))
                regressions << name;
            continue;
        }
        if (plain) {
            ++plainTotal;
            plainPassed += o.pass ? 1 : 0;
        }
        if (o.pass) {
            ++passed;
            out << "PASS " << name << (plain ? " [plain]" : "") << '\n';
            if (!listed.contains(name))
                newlyPassing << name;
        } else {
            ++failed;
            out << "FAIL " << name << (plain ? " [plain]" : "") << notes << '\n';
            if (listed.contains(name))
                regressions << name;
        }
        out.flush();
    }
    out << "known failures of the recording player (not counted): " << knownPassed << " of " << knownTotal
        << " pass\n";
    out << "vacuous (a bare background passes too; not counted): " << vacuousPassed << " of " << vacuousTotal
        << " pass\n";
    out << "movies without scripts: " << plainPassed << " of " << plainTotal << " pass\n";
    if (printNew && !passingFile.isEmpty()) {
        out << "passing but not in " << passingFile << ":" << (newlyPassing.isEmpty() ? " none" : "") << '\n';
        for (const QString& n : newlyPassing)
            out << "  " << n << '\n';
    }
    if (!regressions.isEmpty())
        out << "listed as passing but not passing: " << regressions.join(QStringLiteral(", ")) << '\n';
    out << passed << " passed, " << failed << " failed";
    if (skipped)
        out << ", " << skipped << " skipped";
    out << '\n';
    // Only regressions decide the exit code: failures of tests not in the passing file leave it at
    // 0.
    return regressions.isEmpty() ? 0 : 1;
}
