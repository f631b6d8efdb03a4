#pragma once

// The window's own words: the captions of its controls, the names a screen reader gives them,
// and the title of its boxes. Each is the same to the byte as the window has always shown.

#include <QString>

// The title of the window and of its boxes.
QString programTitleText();

// The captions of the window's controls, and the names a screen reader gives those without one.
enum class WindowText {
    Drive,
    Folders,
    Files,
    SelectedFiles,
    NewFileNames,
    Help,
    HelpButton,
    FindString,
    ReplaceString,
    PrefixNote,
    FirstOccurrence,
    AllOccurrences,
    FirstRadio,
    AllRadio,
    OK,
    Cancel,
    End,
};
QString windowText(WindowText text);

// The button of the progress box that stops the batch or the undo.
QString stopButtonText();
