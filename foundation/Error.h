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

private:
    QString FText;
    QString FDetail;
};
