/*
 * Checks a two-state switch in which setState() is silent and only user input emits stateChanged,
 * with 1 for on and 0 for off. That split lets a handler correct the state without calling itself.
 * The tests count signals with a spy, or with a counter where the handler acts back on the switch.
 */
#include "widgets/ToggleSwitch.h"

#include <QSignalSpy>
#include <QTest>

class tst_ToggleSwitch final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setStateIsSilent()
    {
        ToggleSwitch sw;
        QSignalSpy spy(&sw, &ToggleSwitch::stateChanged);
        sw.setState(true);
        QVERIFY(sw.state());
        sw.setState(false);
        // The repeated call covers setting a state that is already in place.
        sw.setState(false);
        QVERIFY(!sw.state());
        QCOMPARE(spy.count(), 0);
    }

    void userClickEmitsValue()
    {
        ToggleSwitch sw;
        sw.setOnCaption(QStringLiteral("on"));
        sw.setOffCaption(QStringLiteral("off"));
        sw.resize(sw.sizeHint());
        sw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sw));
        QSignalSpy spy(&sw, &ToggleSwitch::stateChanged);
        QCOMPARE(sw.caption(), QStringLiteral("off"));

        QTest::mouseClick(&sw, Qt::LeftButton, {}, sw.rect().center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QVERIFY(sw.state());
        QCOMPARE(sw.caption(), QStringLiteral("on"));

        QTest::mouseClick(&sw, Qt::LeftButton, {}, sw.rect().center());
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), 0);

        // Space toggles just like a click, here from off back to on.
        QTest::keyClick(&sw, Qt::Key_Space);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(2).at(0).toInt(), 1);
    }

    // A handler that puts the switch back (a stop the user did not confirm) must not re-enter.
    void handlerRevertingStateDoesNotRecurse()
    {
        ToggleSwitch sw;
        sw.resize(120, 30);
        sw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sw));
        // Set before the handler is connected, so the click below goes from on to off and delivers
        // 0.
        sw.setState(true);
        int calls = 0;
        connect(&sw, &ToggleSwitch::stateChanged, &sw, [&](int value) {
            ++calls;
            if (value != 1)
                sw.setState(true);
        });
        QTest::mouseClick(&sw, Qt::LeftButton, {}, sw.rect().center());
        // The click calls the handler once with 0; the handler's setState(true) emits nothing, so
        // the count stays at 1.
        QCOMPARE(calls, 1);
        QVERIFY(sw.state());
    }

    void disabledOrReleasedOutsideDoesNothing()
    {
        ToggleSwitch sw;
        sw.resize(120, 30);
        sw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sw));
        QSignalSpy spy(&sw, &ToggleSwitch::stateChanged);
        sw.setEnabled(false);
        QTest::mouseClick(&sw, Qt::LeftButton, {}, sw.rect().center());
        sw.setEnabled(true);
        QTest::mousePress(&sw, Qt::LeftButton, {}, sw.rect().center());
        // (500, 500) is well outside the 120 x 30 switch, so the press is abandoned. The switch
        // was enabled again first, so it is the release point that prevents the toggle.
        QTest::mouseRelease(&sw, Qt::LeftButton, {}, QPoint(500, 500));
        QCOMPARE(spy.count(), 0);
        QVERIFY(!sw.state());
    }
};

QTEST_MAIN(tst_ToggleSwitch)
#include "tst_toggleswitch.moc"
