#pragma once

#include "shell/MessageDlgFa.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

// Answers the program's real modal message boxes as a hesitating user does: each box is left
// open for a while (timers and service calls go on meanwhile) and then answered with a click.
// Every box that opens is recorded in order, with what the test saw at the moment of answering.
class HesitatingUser final : public QObject
{
public:
    struct Answer
    {
        int Button = mbOK;   // the button bit pressed (mbYes, mbNo, mbOK)
        int WaitMs = 100;    // how long the box stays open
    };

    // answerFor: the answer to a box with this text (called once per box, when it opens).
    explicit HesitatingUser(std::function<Answer(const QString& text)> answerFor) : FAnswerFor(std::move(answerFor))
    {
        FPoll.setInterval(10);
        connect(&FPoll, &QTimer::timeout, this, &HesitatingUser::poll);
        FPoll.start();
    }

    QStringList Seen;                                        // the texts, in the order the boxes opened
    std::function<void(const QString& text)> BeforeAnswer;   // runs just before the click

private:
    void poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box != FBox) {
            FBox = box;
            FOpen.start();
            Seen.append(box->text());
            FAnswer = FAnswerFor(box->text());
            FAnswered = false;
        }
        if (FAnswered || FOpen.elapsed() < FAnswer.WaitMs)
            return;
        const QString caption = messageDlgCaption(FAnswer.Button);
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == caption) {
                FAnswered = true;
                if (BeforeAnswer)
                    BeforeAnswer(box->text());
                b->click();
                return;
            }
        }
    }

    std::function<Answer(const QString&)> FAnswerFor;
    QTimer FPoll;
    QPointer<QMessageBox> FBox;
    QElapsedTimer FOpen;
    Answer FAnswer;
    bool FAnswered = false;
};
