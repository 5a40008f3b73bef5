// The texts the platform shows on its own, in the user's language: the
// buttons of message boxes, the system menu's own entries, the save dialog,
// the file errors, the data-exchange refusals and the platform's exceptions.
// Korean when the locale selects Korean, English otherwise. The table is
// built into the program; nothing is looked up on disk.
//
// The locale is read from the environment at each call, so a test (or a
// program that changes its environment) gets the language of that moment.
#pragma once

#include <string>

namespace ptext {

enum class Language { Korean, English };

// The language that a set of locale variables selects: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty decides (null or "" counts
// as unset); Korean when it starts with "ko", English otherwise and when
// none is set. LANGUAGE is not consulted.
Language LanguageFor(const char* lcAll, const char* lcMessages, const char* lang);

// LanguageFor applied to the process environment of the moment.
Language UserLanguage();

// Every text of the table. A "%s" in a text is filled by the caller, as
// the comment beside the entry says.
enum class Id {
    // message-box buttons ("&" marks the letter that presses the button)
    ButtonOk,
    ButtonCancel,
    ButtonYes,
    ButtonNo,
    // the system menu's own entries
    MenuMove,
    MenuClose,
    // the save dialog
    SaveAsTitle,         // its caption, and the caption of its messages
    SaveAsConfirmTitle,  // caption of the question before replacing a file
    SaveInLabel,         // before the folder shown
    SaveUpButton,
    SaveNameLabel,
    SaveTypeLabel,
    SaveButton,
    SaveCancelButton,
    SaveReplaceQuestion,  // %s: the file's name
    SavePathMissing,      // %s: the folder that does not exist
    // file errors; %s: the file's full path
    FileDiskFull,
    FileNotFound,
    FileBadPath,
    FileAccessDenied,
    FileTooManyOpen,
    FileSharingViolation,
    FileHardIO,
    FileGeneric,
    FileNotRegular,  // a pipe, device, socket or folder as the target
    // the end of a recording whose file failed; see RecordingStopped below
    RecordingStoppedOne,   // the file holds one line
    RecordingStoppedMany,  // %s: the number of lines
    // data-exchange refusals
    RefuseUnsigned,
    RefuseInteger,
    RefuseNumber,
    // the platform's exceptions
    ResourceMissing,
    OutOfMemory,

    Count  // not a text
};

// The text in the given language, or in the user's language.
const char* Get(Id id, Language language);
const char* Get(Id id);

// A text with its one "%s" filled in (the argument is taken as is, so a
// "%" in a file name stays a "%").
std::string Fill(Id id, const std::string& value);

// "Recording stopped; the file holds N lines." in the user's language.
std::string RecordingStopped(unsigned long long lines);

}  // namespace ptext
