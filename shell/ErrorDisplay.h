#pragma once

#include "foundation/CommonTexts.h"

#include <QString>
#include <exception>
#include <functional>

class QWidget;

// Where an error is shown: the program's message dialog, or the platform's standard error box
// (what the platform itself reports, "Unable to write to ...", and errors raised while a
// window is being built).
enum class ErrorBox { Program, Standard };

// What is shown for an exception: one of ours with its userText, any other with its what();
// empty for nullptr.
QString errorText(const std::exception* error);

// Shows an error (error kind, OK button). These and runServiceCall are what the windows' catch
// blocks do.
void showError(const QString& text, QWidget* parent = nullptr, ErrorBox box = ErrorBox::Program);
void showError(const std::exception& error, QWidget* parent = nullptr, ErrorBox box = ErrorBox::Program);

// Runs a service call and what depends on it. When anything in it raises, failureText is shown
// (error kind, OK) and the result is false; the window stays as it was.
bool runServiceCall(QWidget* parent, const std::function<void()>& call,
                    const QString& failureText = connectionErrorText());
