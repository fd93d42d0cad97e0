/*
 * Shows the preview options in a fixed-size dialog and keeps them in the [Preview] section of the
 * configuration. ReadOptionsSettings and WriteOptionsSettings translate between the stored texts
 * and TOptionsSettings, and TFrmOptions builds its controls by hand and maps TOptionsSettings onto
 * them. Every show started by the program reloads the stored values through FormShow. Ok reads the
 * controls through ControlSettings and writes them, so the stored settings change only on Ok.
 */
#include "dialogs/UnitOption.h"

#include "shared/Prompts.h"
#include "shared/Share.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

namespace {

const QString kSection = QStringLiteral("Preview");

// Places the button by its top-left corner and lets it size itself to its caption, so only
// positions are fixed.
QRadioButton* radio(QWidget* parent, const char* name, const QString& caption, int x, int y)
{
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->move(x, y);
    b->adjustSize();
    return b;
}

QGroupBox* groupBox(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QLatin1String(name));
    g->setGeometry(geometry);
    return g;
}

} // namespace

TOptionsSettings ReadOptionsSettings()
{
    TOptionsSettings s;
    // Only the texts "0", "1" and "2" choose an order; a missing or other value leaves playOrder
    // as TOptionsSettings starts it.
    const QString order = ReadConfig(kSection, QStringLiteral("IsPlayOrder"));
    if (order == QLatin1String("0"))
        s.playOrder = TOptionsSettings::Sequential;
    else if (order == QLatin1String("1"))
        s.playOrder = TOptionsSettings::Random;
    else if (order == QLatin1String("2"))
        s.playOrder = TOptionsSettings::Loop;
    // Only "1" means full screen; anything else, a missing value included, means a normal window.
    s.fullScreen = ReadConfig(kSection, QStringLiteral("IsMax")) == QLatin1String("1");
    s.favoriteDir = ReadConfig(kSection, QStringLiteral("FavoriteDir"));
    return s;
}

void WriteOptionsSettings(const TOptionsSettings& s)
{
    // An order outside Sequential to Loop, as when no order button is ticked, writes nothing, so
    // the stored order stays as it was.
    if (s.playOrder >= TOptionsSettings::Sequential && s.playOrder <= TOptionsSettings::Loop)
        WriteConfig(kSection, QStringLiteral("IsPlayOrder"), QString::number(s.playOrder));
    WriteConfig(kSection, QStringLiteral("IsMax"), s.fullScreen ? QStringLiteral("1") : QStringLiteral("0"));
    WriteConfig(kSection, QStringLiteral("FavoriteDir"), s.favoriteDir.trimmed());
}

QString FavoriteFolderStart(const QString& text)
{
    const QString path = text.trimmed();
    // The folder the chooser opens in: the trimmed text when it names an existing folder ("
    // /srv/swf " gives "/srv/swf"), otherwise empty so the chooser starts at its own default.
    return !path.isEmpty() && QFileInfo(path).isDir() ? path : QString();
}

void SetProgramIcon(QLabel* image)
{
    // The program icon from the artwork compiled into the widget library.
    const QPixmap icon(QStringLiteral(":/art/product-32.png"));
    // A missing resource leaves the label without a picture instead of failing.
    if (!icon.isNull())
        image->setPixmap(icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

TFrmOptions::TFrmOptions(QWidget* owner)
    : QDialog(owner)
{
    // Only a close button on the title bar, and the fixed size below keeps the dialog from being
    // resized.
    ShowOnlyCloseButton(this);
    setObjectName(QStringLiteral("FrmOptions"));
    setWindowTitle(QStringLiteral("Set options"));
    setFixedSize(425, 282);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 8, 32, 32);
    SetProgramIcon(Image1);

    Label1 = new QLabel(QStringLiteral("Setting Options"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big = Label1->font();
    big.setPixelSize(16);
    big.setBold(true);
    Label1->setFont(big);
    Label1->move(55, 20);
    Label1->adjustSize();

    // A bevel with its top line only.
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(16, 40, 393, 9);
    Bevel1->setFrameShape(QFrame::NoFrame);
    // Bevel1 is 9 pixels high but draws only this 2-pixel sunken line along its top.
    auto* line = new QFrame(Bevel1);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, 0, 393, 2);

    RzGroupBox3 = groupBox(this, "RzGroupBox3", QStringLiteral("The Swf file Play Order"), { 16, 48, 393, 51 });
    BtnSequential = radio(RzGroupBox3, "BtnSequential", QStringLiteral("Sequential"), 24, 24);
    BtnRandom = radio(RzGroupBox3, "BtnRandom", QStringLiteral("Random"), 152, 24);
    BtnLoop = radio(RzGroupBox3, "BtnLoop", QStringLiteral("Loop"), 272, 24);

    RzGroupBox4 = groupBox(this, "RzGroupBox4", QStringLiteral("The Swf file preview window"), { 16, 112, 393, 57 });
    BtnFull = radio(RzGroupBox4, "BtnFull", QStringLiteral("Full in Screen"), 24, 24);
    BtnNormal = radio(RzGroupBox4, "BtnNormal", QStringLiteral("Normal windows"), 208, 24);

    RzGroupBox5 = groupBox(this, "RzGroupBox5", QStringLiteral("Select favorite folder"), { 16, 176, 393, 57 });
    EdtFavorite = new QLineEdit(RzGroupBox5);
    EdtFavorite->setObjectName(QStringLiteral("EdtFavorite"));
    EdtFavorite->setGeometry(16, 24, 361, 21);
    // The folder button sits inside the edit at its right end as an action, not as a push button.
    EdtFavoriteButton = EdtFavorite->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    EdtFavoriteButton->setObjectName(QStringLiteral("EdtFavoriteButton"));
    EdtFavoriteButton->setToolTip(QStringLiteral("Choose a folder"));
    connect(EdtFavoriteButton, &QAction::triggered, this, &TFrmOptions::EdtFavoriteButtonClick);

    BtnOk = new QPushButton(QStringLiteral("&Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setGeometry(252, 244, 75, 25);
    // Ok is the default and Cancel is not even an auto-default, so Enter presses Ok.
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmOptions::BtnOkClick);

    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(332, 244, 75, 25);
    BtnCancel->setAutoDefault(false);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmOptions::BtnCancelClick);

    // Centres on the primary screen's free area: with 1920 x 1040 at the origin, its centre (960,
    // 520) minus the dialog's local centre (212, 140) puts the top-left at (748, 380). Without a
    // primary screen the window system places the dialog.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TOptionsSettings TFrmOptions::ControlSettings() const
{
    TOptionsSettings s;
    // The first ticked order button wins; with none ticked playOrder keeps its starting value,
    // which WriteOptionsSettings then leaves unstored.
    if (BtnSequential->isChecked())
        s.playOrder = TOptionsSettings::Sequential;
    else if (BtnRandom->isChecked())
        s.playOrder = TOptionsSettings::Random;
    else if (BtnLoop->isChecked())
        s.playOrder = TOptionsSettings::Loop;
    s.fullScreen = BtnFull->isChecked();
    // Taken untrimmed here; WriteOptionsSettings trims it when storing.
    s.favoriteDir = EdtFavorite->text();
    return s;
}

void TFrmOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // reloading only on shows started by the program keeps unsaved choices when the dialog is
    // merely restored.
    if (!event->spontaneous())
        FormShow();
}

void TFrmOptions::FormShow()
{
    const TOptionsSettings s = ReadOptionsSettings();
    // An unknown stored order changes no order button.
    switch (s.playOrder) {
    case TOptionsSettings::Sequential: BtnSequential->setChecked(true); break;
    case TOptionsSettings::Random: BtnRandom->setChecked(true); break;
    case TOptionsSettings::Loop: BtnLoop->setChecked(true); break;
    default: break;
    }
    (s.fullScreen ? BtnFull : BtnNormal)->setChecked(true);
    EdtFavorite->setText(s.favoriteDir);
}

void TFrmOptions::BtnOkClick()
{
    try {
        // Accepts only after all three values were written without an exception; on one, its
        // message is shown and the user can try again or cancel.
        WriteOptionsSettings(ControlSettings());
    } catch (const std::exception& e) {
        // The library's own error box; the dialog stays open.
        prompts().message(this, Prompts::Icon::Error, AppTitle(), QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

void TFrmOptions::BtnCancelClick()
{
    reject();
}

void TFrmOptions::EdtFavoriteButtonClick()
{
    const QString chosen = prompts().chooseFolder(this, QStringLiteral("Select favorite folder"),
                                                  FavoriteFolderStart(EdtFavorite->text()));
    // An empty answer means the chooser was cancelled, and the edit keeps its text.
    if (!chosen.isEmpty())
        EdtFavorite->setText(chosen);
}
