#pragma once

#include "account/core/Session.h"

// Credentials fixed by a test in place of the sign-in window's edits.
struct FixedCredentials final : CredentialSource
{
    QString User;
    QString Pass;
    FixedCredentials(QString user = {}, QString pass = {}) : User(std::move(user)), Pass(std::move(pass)) {}
    QString userName() const override { return User; }
    QString password() const override { return Pass; }
};
