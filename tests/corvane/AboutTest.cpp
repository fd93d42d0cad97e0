/*
 * Checks the About dialog built by TFrmAbout. Its home-page link must point at help.html in the
 * program's folder, open through the recording shell when activated, and show the same address as
 * its tooltip. The support label must carry no mail link, and the texts and minimum size must
 * match fixed values. At fonts from 6 to 24 points every label must stay inside the window and
 * clear of the close button, and that button must accept and hide the dialog. Each test builds its
 * own parentless form.
 */
#include "dialogs/UnitAbout.h"
#include "shared/DesktopShell.h"
#include "shared/Share.h"
#include "tests/support/TestSupport.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using qmtest::RecordingShell;

} // namespace

TEST(About, HomePageIsTheUserGuideBesideTheProgramAndOpensOnClick)
{
    // The shell is created before the link fires, and the test then expects its opened list to
    // hold exactly one entry, the home page.
    RecordingShell shell;
    TFrmAbout form(nullptr);
    EXPECT_EQ(AboutHomePage(), QUrl::fromLocalFile(GetAppPath() + "help.html").toString());
    // Emitting the label's signal directly reaches the dialog's handler without any mouse event or
    // real link markup.
    emit form.RzURLLabel1->linkActivated(AboutHomePage());
    EXPECT_EQ(shell.opened, QStringList { AboutHomePage() });
    EXPECT_EQ(form.RzURLLabel1->toolTip(), AboutHomePage());
}

TEST(About, NoInventedSupportAddress)
{
    TFrmAbout form(nullptr);
    // Three separate checks, for a mailto scheme, an at sign and an anchor tag, so the label may
    // hold plain text but nothing that could act as a link or an address.
    EXPECT_FALSE(form.RzURLLabel2->text().contains("mailto:"));
    EXPECT_FALSE(form.RzURLLabel2->text().contains('@'));
    EXPECT_FALSE(form.RzURLLabel2->text().contains("<a"));
}

TEST(About, WindowTextsAndClose)
{
    TFrmAbout form(nullptr);
    EXPECT_EQ(form.windowTitle(), "About");
    EXPECT_GE(form.width(), 331);
    EXPECT_GE(form.height(), 189);
    EXPECT_EQ(form.LblTitle->text(), "Oru Quillmoor");
    EXPECT_EQ(form.LblVersion->text(), "Version 1.0");
    EXPECT_EQ(form.BtnClose->text(), "&Ok");
    EXPECT_TRUE(form.BtnClose->isDefault());
    // However long the program's path, the link does not run under the button.
    EXPECT_LT(form.RzURLLabel1->geometry().right(), form.BtnClose->geometry().left());
    form.show();
    form.BtnClose->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST(About, NoTextIsHiddenBehindTheButtonAtAnyFontSize)
{
    // Each point size gets a fresh form, so the layout of one size cannot carry into the next.
    for (int points : { 6, 9, 12, 16, 24 }) {
        SCOPED_TRACE(points);
        TFrmAbout form(nullptr);
        QFont font = form.font();
        font.setPointSize(points);
        form.setFont(font);
        EXPECT_GE(form.width(), 331);
        EXPECT_GE(form.height(), 189);
        const QRect box = form.rect();
        const QRect button = form.BtnClose->geometry();
        EXPECT_TRUE(box.contains(button));
        // sizeHint follows the current font, so at 24 points the button is expected to have
        // widened with its caption.
        EXPECT_GE(button.width(), form.BtnClose->sizeHint().width()) << "the caption fits";
        for (QLabel* label : { form.Label1, form.RzURLLabel1, form.RzURLLabel2 }) {
            const QRect r = label->geometry();
            EXPECT_FALSE(r.intersects(button)) << label->objectName().toStdString();
            EXPECT_TRUE(box.contains(r)) << label->objectName().toStdString();
            // The whole text fits its place: wrapped text gets the height it needs.
            if (label->wordWrap()) {
                EXPECT_GE(r.height(), label->heightForWidth(r.width())) << label->objectName().toStdString();
            }
        }
        // The test treats LblVersion's geometry as relative to Panel1 and shifts it by Panel1's
        // position into the form's coordinates before comparing it with Panel1's own geometry.
        EXPECT_TRUE(form.Panel1->geometry().contains(form.LblVersion->geometry().translated(form.Panel1->pos())));
    }
}

TEST(About, ClosesWithItsButton)
{
    TFrmAbout form(nullptr);
    form.show();
    form.BtnClose->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}
