/*
 * Checks a bar of steps that can be chosen by mouse, by keyboard or from code. User input emits
 * stepClicked, while a change from code emits activeStepChanged alone. Layout direction decides
 * which side holds step 0 and which arrow key moves forward, so the tests set it before sending
 * input.
 */
#include "widgets/StepBar.h"

#include <QSignalSpy>
#include <QTest>

class tst_StepBar final : public QObject
{
    Q_OBJECT

private:
    // Gives the tests the same three steps at a width of 600, hence 200 px per step. It is no
    // slot, so Qt Test does not run it as a test.
    static void fill(StepBar& bar)
    {
        bar.addStep(QStringLiteral("one"), QStringLiteral("first"), QStringLiteral("hint 1"));
        bar.addStep(QStringLiteral("two"), QStringLiteral("second"), QStringLiteral("hint 2"));
        bar.addStep(QStringLiteral("three"), QStringLiteral("third"), QStringLiteral("hint 3"));
        bar.resize(600, 65);
    }

private Q_SLOTS:
    void clickEmitsIndex_data()
    {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<int>("clickX");
        QTest::addColumn<int>("expected");
        // Three steps of 200 px: the first step sits at the leading edge.
        QTest::addRow("rtl-right-edge") << Qt::RightToLeft << 550 << 0;
        // x = 300 falls in the middle third, 200 to 399, whichever way the bar is laid out.
        QTest::addRow("rtl-middle") << Qt::RightToLeft << 300 << 1;
        QTest::addRow("rtl-left-edge") << Qt::RightToLeft << 50 << 2;
        QTest::addRow("ltr-left-edge") << Qt::LeftToRight << 50 << 0;
        QTest::addRow("ltr-right-edge") << Qt::LeftToRight << 550 << 2;
    }

    void clickEmitsIndex()
    {
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, clickX);
        QFETCH(int, expected);
        StepBar bar;
        bar.setLayoutDirection(direction);
        fill(bar);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QSignalSpy clicked(&bar, &StepBar::stepClicked);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(clickX, 30));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toInt(), expected);
        QCOMPARE(bar.activeStep(), expected);
        // stepRect() and stepAt() must mirror alike, so the centre of a step leads back to its own
        // index.
        QCOMPARE(bar.stepAt(bar.stepRect(expected).center()), expected);
    }

    void programChangeIsSilent()
    {
        StepBar bar;
        fill(bar);
        QSignalSpy clicked(&bar, &StepBar::stepClicked);
        QSignalSpy changed(&bar, &StepBar::activeStepChanged);
        bar.setActiveStep(2);
        QCOMPARE(bar.activeStep(), 2);
        QCOMPARE(clicked.count(), 0);
        // Counted before the calls with bad indexes, so this one signal belongs to
        // setActiveStep(2).
        QCOMPARE(changed.count(), 1);
        bar.setActiveStep(7);   // out of range: ignored
        bar.setActiveStep(-1);
        QCOMPARE(bar.activeStep(), 2);
    }

    void disabledIgnoresClicksAndKeys()
    {
        StepBar bar;
        fill(bar);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.setEnabled(false);
        QSignalSpy clicked(&bar, &StepBar::stepClicked);
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.stepRect(1).center());
        // End would move to step 2 on an enabled bar, so an active step of 0 shows that the key
        // was ignored.
        QTest::keyClick(&bar, Qt::Key_End);
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(bar.activeStep(), 0);
        bar.setEnabled(true);
        // The same click works once the bar is enabled, which proves that the earlier one was
        // aimed at a step.
        QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.stepRect(1).center());
        QCOMPARE(clicked.count(), 1);
    }

    // A choice needs press and release on the same step, so a user can still back out by dragging
    // away.
    void pressOnOneStepReleaseOnAnotherChoosesNothing()
    {
        StepBar bar;
        fill(bar);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QSignalSpy clicked(&bar, &StepBar::stepClicked);
        QTest::mousePress(&bar, Qt::LeftButton, {}, bar.stepRect(0).center());
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.stepRect(2).center());
        QCOMPARE(clicked.count(), 0);
    }

    void keyboardFollowsReadingDirection()
    {
        StepBar bar;
        bar.setLayoutDirection(Qt::RightToLeft);
        fill(bar);
        QSignalSpy clicked(&bar, &StepBar::stepClicked);
        // In a right-to-left bar the next step lies to the left, so Left goes from 0 to 1.
        QTest::keyClick(&bar, Qt::Key_Left);
        QCOMPARE(bar.activeStep(), 1);
        QTest::keyClick(&bar, Qt::Key_End);
        QCOMPARE(bar.activeStep(), 2);
        QTest::keyClick(&bar, Qt::Key_Left);   // already at the last step
        QCOMPARE(bar.activeStep(), 2);
        // Left and End each moved the bar and count as clicks; the last Left changed nothing and
        // emits nothing.
        QCOMPARE(clicked.count(), 2);
    }

    void stepTexts()
    {
        StepBar bar;
        fill(bar);
        QCOMPARE(bar.count(), 3);
        QCOMPARE(bar.step(1).Description, QStringLiteral("second"));
        QCOMPARE(bar.step(2).Hint, QStringLiteral("hint 3"));
        // Index 9 is beyond the three steps and must yield a step with empty texts.
        QCOMPARE(bar.step(9).Caption, QString());
    }
};

QTEST_MAIN(tst_StepBar)
#include "tst_stepbar.moc"
