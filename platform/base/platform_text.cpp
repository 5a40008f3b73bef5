// The platform's texts in Korean and English, and the choice between them.
#include "platform/base/platform_text.h"

#include <cstdlib>
#include <cstring>

namespace ptext {

namespace {

struct Entry {
    Id id;
    const char* korean;
    const char* english;
};

// In the order of Id; a static check below keeps the two in step.
constexpr Entry kTable[] = {
    {Id::ButtonOk, "확인", "OK"},
    {Id::ButtonCancel, "취소", "Cancel"},
    {Id::ButtonYes, "예(&Y)", "&Yes"},
    {Id::ButtonNo, "아니요(&N)", "&No"},

    {Id::MenuMove, "이동(&M)", "&Move"},
    {Id::MenuClose, "닫기(&C)", "&Close"},

    {Id::SaveAsTitle, "다른 이름으로 저장", "Save As"},
    {Id::SaveAsConfirmTitle, "다른 이름으로 저장 확인", "Confirm Save As"},
    {Id::SaveInLabel, "저장 위치:", "Save in:"},
    {Id::SaveUpButton, "위로", "Up"},
    {Id::SaveNameLabel, "파일 이름(&N):", "File &name:"},
    {Id::SaveTypeLabel, "파일 형식(&T):", "Save as &type:"},
    {Id::SaveButton, "저장(&S)", "&Save"},
    {Id::SaveCancelButton, "취소", "Cancel"},
    {Id::SaveReplaceQuestion, "%s이(가) 이미 있습니다.\n새 줄은 파일 끝에 추가됩니다. 계속하시겠습니까?",
     "%s already exists.\nThe new lines will be added at its end. Continue?"},
    {Id::SavePathMissing, "%s\n경로가 없습니다. 경로를 확인하십시오.",
     "%s\nThe path does not exist. Check the path and try again."},

    {Id::FileDiskFull, "%s에 액세스하는 동안 디스크가 꽉 찼습니다.", "The disk became full while accessing %s."},
    {Id::FileNotFound, "%s을(를) 찾을 수 없습니다.", "%s was not found."},
    {Id::FileBadPath, "%s의 일부 또는 전체 경로가 잘못되었습니다.", "All or part of the path of %s is not valid."},
    {Id::FileAccessDenied, "%s에 액세스할 수 없습니다.", "Access to %s was denied."},
    {Id::FileTooManyOpen, "%s을(를) 여는 동안 열린 파일이 너무 많습니다.",
     "Too many files were open while opening %s."},
    {Id::FileSharingViolation,
     "%s을(를) 다른 프로그램(이 도구의 다른 실행 중인 창일 수 있습니다)이 "
     "대상 파일로 사용하고 있어서 액세스할 수 없습니다.",
     "%s cannot be accessed because another program (perhaps another running window of this tool) "
     "uses it as its target file."},
    {Id::FileHardIO, "%s에 액세스하는 동안 하드웨어 입출력 오류가 발생했습니다.",
     "A hardware input/output error occurred while accessing %s."},
    {Id::FileGeneric, "%s에 액세스하는 동안 알 수 없는 오류가 발생했습니다.",
     "An unknown error occurred while accessing %s."},
    {Id::FileNotRegular, "%s은(는) 일반 파일이 아니어서(파이프, 장치, 소켓 또는 폴더) 대상 파일로 쓸 수 없습니다.",
     "%s is not a regular file (it is a pipe, device, socket or folder) and cannot be the target file."},

    {Id::RecordingStoppedOne, "기록을 멈췄습니다. 파일에 1줄이 있습니다.", "Recording stopped; the file holds 1 line."},
    {Id::RecordingStoppedMany, "기록을 멈췄습니다. 파일에 %s줄이 있습니다.",
     "Recording stopped; the file holds %s lines."},

    {Id::RefuseUnsigned, "양의 정수를 입력하십시오.", "Enter a positive whole number."},
    {Id::RefuseInteger, "정수를 입력하십시오.", "Enter a whole number."},
    {Id::RefuseNumber, "숫자를 입력하십시오.", "Enter a number."},

    {Id::ResourceMissing, "필요한 리소스를 사용할 수 없습니다.", "A required resource is not available."},
    {Id::OutOfMemory, "메모리가 부족합니다.", "Out of memory."},
};

constexpr bool TableInOrder() {
    if (sizeof(kTable) / sizeof(kTable[0]) != static_cast<size_t>(Id::Count)) return false;
    for (size_t i = 0; i < sizeof(kTable) / sizeof(kTable[0]); ++i)
        if (static_cast<size_t>(kTable[i].id) != i) return false;
    return true;
}
static_assert(TableInOrder(), "every Id has one entry, in the order of the enum");

bool Set(const char* value) { return value && *value; }

}  // namespace

Language LanguageFor(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* decisive = Set(lcAll) ? lcAll : Set(lcMessages) ? lcMessages : Set(lang) ? lang : "";
    return std::strncmp(decisive, "ko", 2) == 0 ? Language::Korean : Language::English;
}

Language UserLanguage() {
    return LanguageFor(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

const char* Get(Id id, Language language) {
    const size_t i = static_cast<size_t>(id);
    if (i >= static_cast<size_t>(Id::Count)) return "";
    return language == Language::Korean ? kTable[i].korean : kTable[i].english;
}

const char* Get(Id id) { return Get(id, UserLanguage()); }

std::string Fill(Id id, const std::string& value) {
    std::string text = Get(id);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string RecordingStopped(unsigned long long lines) {
    if (lines == 1) return Get(Id::RecordingStoppedOne);
    return Fill(Id::RecordingStoppedMany, std::to_string(lines));
}

}  // namespace ptext
