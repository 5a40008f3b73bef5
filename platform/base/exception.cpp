#include "exception.h"

#include "platform_text.h"

CString CResourceException::GetErrorMessage() const { return CString(ptext::Get(ptext::Id::ResourceMissing)); }

CString CMemoryException::GetErrorMessage() const { return CString(ptext::Get(ptext::Id::OutOfMemory)); }
