/*
 * Checks the process-wide prompts() object. A qmtest::ScriptedPrompts replaces it while in scope
 * and answers from its queue. The widget-based WidgetPrompts opens dialogs whose window flags
 * allow only a close button.
 */
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

// Answers are taken in order, and once the queue is empty a question returns Closed; both
// questions are recorded. When the scripted object goes out of scope, prompts() is a WidgetPrompts
// again.
TEST(Prompts, ScriptedPromptsIsInstalledOnlyWhileAlive)
{
    {
        qmtest::ScriptedPrompts scripted;
        scripted.answers.push_back(Prompts::Answer::No);
        EXPECT_EQ(&prompts(), &scripted);
        EXPECT_EQ(prompts().question(nullptr, Prompts::Icon::Question, "c", "t"), Prompts::Answer::No);
        EXPECT_EQ(prompts().question(nullptr, Prompts::Icon::Question, "c", "t"), Prompts::Answer::Closed);
        ASSERT_EQ(scripted.questions.size(), 2u);
    }
    EXPECT_NE(dynamic_cast<WidgetPrompts*>(&prompts()), nullptr);
}

// Message boxes, questions, input boxes and file dialogs ask for a close button only.
TEST(Prompts, RealDialogsHaveOnlyACloseButton)
{
    WidgetPrompts real;
    QList<Qt::WindowFlags> seen;
    // Each dialog call blocks in its own event loop. This 10 ms timer fires inside that loop,
    // records the active modal widget's flags and closes it, which lets the call return. Five
    // calls must yield five records.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            seen << w->windowFlags();
            w->close();
        }
    });
    closer.start();
    real.message(nullptr, Prompts::Icon::Error, "c", "t");
    real.question(nullptr, Prompts::Icon::Question, "c", "t");
    QString value;
    real.inputBox(nullptr, "c", "p", value);
    real.openFiles(nullptr, "c", QString(), QString(), true);
    real.chooseFolder(nullptr, "c", QString());
    ASSERT_EQ(seen.size(), 5);
    for (const Qt::WindowFlags flags : seen) {
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    }
}
