#pragma once

#include <QApplication>

#include <exception>

// The program's application object. No exception leaves an event handler: one that reaches the
// top of event delivery is shown with the program's error message (MessageDlgFa), the event
// counts as handled and every window stays open and answering.
class ProgramApplication final : public QApplication
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProgramApplication)

public:
    ProgramApplication(int& argc, char** argv);
    ~ProgramApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;
};

// The program's error message for an exception no handler caught (nullptr: not a std::exception).
QString unexpectedErrorText(const std::exception* error);
