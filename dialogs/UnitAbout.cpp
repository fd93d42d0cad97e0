/*
 * Builds the About box: a sunken panel with the program icon, title and version, then the rights
 * notice, the home page link and the support line, with a single Ok button at the bottom right.
 * LayOut places every text and the button by hand from the current font and fixes the dialog's
 * size. The constructor calls it once and changeEvent calls it again on each font change. The
 * link's caption is rebuilt on every layout because how much of the address fits depends on the
 * font, and a click on it goes to RzURLLabel1Click rather than to Qt's own link opening.
 */
#include "dialogs/UnitAbout.h"

#include "dialogs/UnitOption.h"
#include "shared/Prompts.h"
#include "shared/Share.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <algorithm>

// Forwards HomePageUrl(), so the tooltip, the link and the click handler all use the same address.
QString AboutHomePage()
{
    return HomePageUrl();
}

QString AboutRightsNotice()
{
    return QStringLiteral("Copyright (C) the Quillmoor developers.");
}

QString AboutSupportText()
{
    // There is no support mailbox; the user guide is the place to look.
    return QStringLiteral("No support e-mail address: see the user guide above.");
}

TFrmAbout::TFrmAbout(QWidget* owner)
    : QDialog(owner)
{
    ShowOnlyCloseButton(this);
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("About"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(1);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 16, 32, 32);
    SetProgramIcon(Image1);

    LblTitle = new QLabel(QStringLiteral("Oru Quillmoor"), Panel1);
    LblTitle->setObjectName(QStringLiteral("LblTitle"));
    QFont titleFont = LblTitle->font();
    titleFont.setPixelSize(13);
    titleFont.setBold(true);
    LblTitle->setFont(titleFont);

    LblVersion = new QLabel(QStringLiteral("Version 1.0"), Panel1);
    LblVersion->setObjectName(QStringLiteral("LblVersion"));

    Label1 = new QLabel(AboutRightsNotice(), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    RzURLLabel1 = new QLabel(this);
    RzURLLabel1->setObjectName(QStringLiteral("RzURLLabel1"));
    RzURLLabel1->setToolTip(AboutHomePage());
    RzURLLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label does not open links itself; linkActivated goes to RzURLLabel1Click, which ignores
    // the activated text and asks AboutHomePage() again.
    RzURLLabel1->setOpenExternalLinks(false);
    connect(RzURLLabel1, &QLabel::linkActivated, this, &TFrmAbout::RzURLLabel1Click);

    RzURLLabel2 = new QLabel(AboutSupportText(), this);
    RzURLLabel2->setObjectName(QStringLiteral("RzURLLabel2"));
    RzURLLabel2->setWordWrap(true);

    BtnClose = new QPushButton(QStringLiteral("&Ok"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    // Default button, so Enter closes the box as well.
    BtnClose->setDefault(true);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmAbout::BtnCloseClick);

    // LayOut fixes the final size first, so rect() below is already right when the box is centred
    // on the primary screen's free area.
    LayOut();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TFrmAbout::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // A new font changes every text's size, so all places and the fixed size are worked out again.
    if (event->type() == QEvent::FontChange)
        LayOut();
}

void TFrmAbout::LayOut()
{
    // The design places of a 331 × 189 box; a larger font makes the box larger instead of
    // putting texts under the button or outside the box.
    constexpr int kMargin = 8;
    const QSize button = BtnClose->sizeHint().expandedTo(QSize(75, 25));
    // Keeps at least 200 pixels for the texts beside the button. With a 75 pixel button, 24 + 75 +
    // 200 = 299, so the design width 331 wins; a 120 pixel button gives 344.
    const int width = std::max(331, 3 * kMargin + button.width() + 200);
    // The texts end one margin left of the button's column. Example: 331 - 16 - 75 - 8 = 232, so
    // texts span x 8..239 and the button starts at 248.
    const int textWidth = width - 2 * kMargin - button.width() - kMargin;

    LblTitle->adjustSize();
    LblVersion->adjustSize();
    LblTitle->move(80, 24);
    LblVersion->move(120, std::max(56, LblTitle->geometry().bottom() + 8));
    // The panel keeps its design height of 105 unless the version line needs more room below it.
    const int panelHeight = std::max(105, LblVersion->geometry().bottom() + 16);
    Panel1->setGeometry(kMargin, kMargin, width - 2 * kMargin, panelHeight);

    int y = Panel1->geometry().bottom() + 15;
    Label1->setGeometry(kMargin, y, textWidth, Label1->heightForWidth(textWidth));
    y = Label1->geometry().bottom() + 1;

    // The address as its caption, shortened in the middle where it would run under the button.
    const QString home = AboutHomePage();
    // The href keeps the full address; only the visible caption is shortened to textWidth.
    const QString shown = RzURLLabel1->fontMetrics().elidedText(home, Qt::ElideMiddle, textWidth);
    const QString color = palette().color(QPalette::Highlight).name();
    RzURLLabel1->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:underline\">%3</a>")
                             .arg(home.toHtmlEscaped(), color, shown.toHtmlEscaped()));
    RzURLLabel1->setGeometry(kMargin, y, textWidth, RzURLLabel1->sizeHint().height());
    y = RzURLLabel1->geometry().bottom() + 1;

    RzURLLabel2->setGeometry(kMargin, y, textWidth, RzURLLabel2->heightForWidth(textWidth));
    const int textBottom = RzURLLabel2->geometry().bottom();

    // The third term keeps the button at least 15 pixels below the panel. Example with the
    // defaults: panel bottom 112, so 112 + 15 + 25 + 12 = 164, and 189 wins.
    const int height = std::max({ 189, textBottom + 12, Panel1->geometry().bottom() + 15 + button.height() + 12 });
    // Anchored 8 pixels from the right and 12 from the bottom of whatever height was chosen.
    BtnClose->setGeometry(width - kMargin - button.width(), height - 12 - button.height(), button.width(),
                          button.height());
    setFixedSize(width, height);
}

void TFrmAbout::BtnCloseClick()
{
    accept();
}

void TFrmAbout::RzURLLabel1Click()
{
    ShellOpen(this, AboutHomePage());
}
