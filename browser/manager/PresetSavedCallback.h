#pragma once

/**
    Told once that a save attempt of the preset manager has written the preset. The save flow owns
    the callback and deletes it when the attempt ends, called or not. [message thread]
*/
class PresetSavedCallback
{
public:
    virtual ~PresetSavedCallback() = default;

    virtual void saved() = 0;
};
