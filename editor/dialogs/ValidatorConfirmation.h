#pragma once

/** What a name validator calls once it accepts a name, at once or later after asking the user. */
class ValidatorConfirmation
{
public:
    virtual ~ValidatorConfirmation() = default;

    virtual void confirm() = 0;
};
