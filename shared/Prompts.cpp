/*
 * Routes user prompts through one replaceable service: prompts() gives the object installed with
 * setPrompts or, when none is, a static WidgetPrompts that shows modal Qt dialogs. The dialogs
 * WidgetPrompts builds itself get only a close button through ShowOnlyCloseButton.
 * Prompts::saveFileFiltered infers the filter index from the chosen name, while
 * WidgetPrompts::saveFileFiltered takes it from the dialog.
 */
#include "shared/Prompts.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Not owned; setPrompts(nullptr) returns to the real dialogs.
Prompts* g_installed = nullptr;

QMessageBox::Icon toMessageBoxIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Error: return QMessageBox::Critical;
    case Prompts::Icon::Warning: return QMessageBox::Warning;
    case Prompts::Icon::Information: return QMessageBox::Information;
    case Prompts::Icon::Question: return QMessageBox::Question;
    case Prompts::Icon::None: break;
    }
    // None, and any value outside the enum, shows no icon.
    return QMessageBox::NoIcon;
}

} // namespace

Prompts& prompts()
{
    // Built on first use and kept for the rest of the program.
    static WidgetPrompts real;
    return g_installed ? *g_installed : real;
}

void setPrompts(Prompts* replacement)
{
    g_installed = replacement;
}

void ShowOnlyCloseButton(QWidget* dialog)
{
    if (!dialog)
        return;
    // Without the customize hint X11 window managers may add every button of a main window.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint);
}

void WidgetPrompts::message(QWidget* parent, Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(toMessageBoxIcon(icon), caption, text, QMessageBox::Ok, parent);
    ShowOnlyCloseButton(&box);
    box.exec();
}

Prompts::Answer WidgetPrompts::question(QWidget* parent, Icon icon, const QString& caption,
                                        const QString& text)
{
    QMessageBox box(toMessageBoxIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    ShowOnlyCloseButton(&box);
    // With no escape button Esc is not turned into No; any result other than Yes or No comes back
    // as Closed, so callers can tell a dismissed box from a refusal.
    box.setEscapeButton(QMessageBox::NoButton);
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Closed;
    }
}

bool WidgetPrompts::inputBox(QWidget* parent, const QString& caption, const QString& prompt, QString& value)
{
    QInputDialog dialog(parent);
    ShowOnlyCloseButton(&dialog);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // On cancel value is left as it was passed in.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

namespace {

QStringList runFileDialog(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                          QFileDialog::FileMode mode, QFileDialog::AcceptMode accept)
{
    QFileDialog dialog(parent, caption, folder, filter);
    ShowOnlyCloseButton(&dialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    // Choosing a folder lists folders only.
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    // Cancelling gives an empty list, so saveFile and chooseFolder return an empty text through
    // value(0).
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

} // namespace

QStringList WidgetPrompts::openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                     const QString& filter, bool multiple)
{
    return runFileDialog(parent, caption, folder, filter,
                         multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile, QFileDialog::AcceptOpen);
}

QString WidgetPrompts::saveFile(QWidget* parent, const QString& caption, const QString& suggested,
                                const QString& filter)
{
    return runFileDialog(parent, caption, suggested, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave).value(0);
}

QString WidgetPrompts::chooseFolder(QWidget* parent, const QString& caption, const QString& start)
{
    return runFileDialog(parent, caption, start, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen).value(0);
}

namespace {

// "Image(*.jpg)|*.jpg|Bitmap(*.bmp)|*.bmp" as pairs of caption and pattern.
QList<QPair<QString, QString>> filterPairs(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QList<QPair<QString, QString>> pairs;
    // A trailing caption without a pattern is dropped: "A|*.a|B" gives one pair.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        pairs.append({ parts[i], parts[i + 1] });
    return pairs;
}

} // namespace

QString Prompts::saveFileFiltered(QWidget* parent, const QString& caption, const QString& suggested,
                                  const QString& filter, int& filterIndex)
{
    const QString chosen = saveFile(parent, caption, suggested, filter);
    const auto pairs = filterPairs(filter);
    for (int i = 0; i < pairs.size(); ++i) {
        // Matches the name after the last "/" against each ";"-separated pattern without regard to
        // case, and the first match sets the 1-based filterIndex: "pic.JPG" with
        // "Image(*.jpg)|*.jpg|Bitmap(*.bmp)|*.bmp" gives 1. The catch-all patterns "*.*" and "*"
        // never decide it, and with no match filterIndex is left unchanged.
        for (const QString& pattern : pairs[i].second.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern.trimmed()),
                                   QRegularExpression::CaseInsensitiveOption)
                    .match(chosen.section(QLatin1Char('/'), -1))
                    .hasMatch()
                && pattern.trimmed() != QLatin1String("*.*") && pattern.trimmed() != QLatin1String("*")) {
                filterIndex = i + 1;
                return chosen;
            }
        }
    }
    return chosen;
}

QString WidgetPrompts::saveFileFiltered(QWidget* parent, const QString& caption, const QString& suggested,
                                        const QString& filter, int& filterIndex)
{
    const auto pairs = filterPairs(filter);
    // A caption without parentheses gets its patterns appended: "Bitmap" with "*.bmp;*.dib"
    // becomes "Bitmap (*.bmp *.dib)".
    QStringList qtFilters;
    for (const auto& pair : pairs)
        // A caption that shows its patterns already ("Image(*.jpg)") is what Qt reads too.
        qtFilters << (pair.first.contains(QLatin1Char('('))
                          ? pair.first
                          : QStringLiteral("%1 (%2)").arg(pair.first, QString(pair.second).replace(QLatin1Char(';'), QLatin1Char(' '))));
    // A filterIndex outside 1 to the filter count preselects nothing, as value() then gives an
    // empty text.
    QString selected = qtFilters.value(filterIndex - 1);
    const QString chosen = QFileDialog::getSaveFileName(parent, caption, suggested, qtFilters.join(QStringLiteral(";;")), &selected);
    // filterIndex becomes the 1-based position of the filter left selected; a filter not in the
    // list leaves it unchanged.
    const int index = qtFilters.indexOf(selected);
    if (index >= 0)
        filterIndex = index + 1;
    return chosen;
}
