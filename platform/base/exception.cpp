#include "exception.h"

CString CResourceException::GetErrorMessage() const { return CString("필요한 리소스를 사용할 수 없습니다."); }

CString CMemoryException::GetErrorMessage() const { return CString("메모리가 부족합니다."); }
