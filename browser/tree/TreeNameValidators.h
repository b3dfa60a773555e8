#pragma once

#include "editor/dialogs/GenericNameDialog.h"
#include "storage/library/TagList.h"

/** Accepts a new name for a folder: the old one as it is, else a valid name of one entry inside
    the parent that no file or folder there has yet. */
class RenameFolderNameValidator : public GenericNameDialog::Validator
{
public:
    RenameFolderNameValidator (const juce::String& oldName, const juce::String& parentFolderPath);

    void validate (juce::Component& dialog, const juce::String& name, ValidatorConfirmation& confirmation) override;

    static const char* const emptyNameMessage;

private:
    juce::String oldName;
    juce::String parentFolderPath;
};

/** Accepts the name of a new category: not empty and unlike every category, ignoring case. */
class NewGroupNameValidator : public GenericNameDialog::Validator
{
public:
    explicit NewGroupNameValidator (const TagList& categories);

    void validate (juce::Component& dialog, const juce::String& name, ValidatorConfirmation& confirmation) override;

    static const char* const emptyNameMessage;
    static const char* const existingNameMessage;

private:
    TagList categories;
};

/** Accepts a new name for a category: the old one as it is, else a name unlike every category,
    ignoring case. */
class RenameGroupNameValidator : public GenericNameDialog::Validator
{
public:
    RenameGroupNameValidator (const juce::String& oldName, const TagList& categories);

    void validate (juce::Component& dialog, const juce::String& name, ValidatorConfirmation& confirmation) override;

    static const char* const emptyNameMessage;

private:
    juce::String oldName;
    TagList categories;
};
