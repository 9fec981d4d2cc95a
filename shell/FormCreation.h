#pragma once

#include "shell/MessageDlgFa.h"

#include <QString>
#include <exception>
#include <memory>
#include <utility>

// Creates a window. A window whose creation fails is reported in the platform's standard error
// box with its own text and left out (nullptr); the caller goes on without it.
template <typename T, typename... Args>
std::unique_ptr<T> createForm(Args&&... args)
{
    try {
        return std::make_unique<T>(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        showStandardError(QString::fromUtf8(e.what()));
        return nullptr;
    }
}
