#pragma once

#include <QString>
#include <stdexcept>

// The base of every error the program raises. text() is what a user reads (Persian in the
// windows, or empty where the handler that catches it shows its own message, as for a failed
// service call); detail() says technically what went wrong, for the command line and logs.
// what() is the detail in UTF-8, or the text when there is no detail.
class VelmoraError : public std::runtime_error
{
public:
    explicit VelmoraError(const QString& text, const QString& detail = {});

    const QString& text() const { return FText; }
    const QString& detail() const { return FDetail.isEmpty() ? FText : FDetail; }
    // What a window shows: the text (the detail when there is no text). Errors whose detail the
    // user can act on (a file's "Permission denied") add it on a line of its own, in brackets.
    QString userText() const;

protected:
    // For error types whose detail is shown with their text.
    void showDetail() { FDetailShown = true; }

private:
    QString FText;
    QString FDetail;
    bool FDetailShown = false;
};
